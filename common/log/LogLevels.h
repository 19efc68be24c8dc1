#pragma once

// Levels (single bits of the `level` mask).
enum : int {
    LOG_LEVEL_CRT = 1,
    LOG_LEVEL_ERR = 2,
    LOG_LEVEL_WAN = 4,
    LOG_LEVEL_INF = 8,
    LOG_LEVEL_VBS = 16,
    LOG_LEVEL_DBG = 32,
    LOG_LEVEL_PRF = 64,
    LOG_LEVEL_TRC = 128,
    LOG_LEVEL_SPK = 256,
};
