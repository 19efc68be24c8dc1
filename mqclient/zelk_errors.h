#pragma once

#include <string>

#include "mqclient/zelk_export.h"

namespace ZELK {

// Every operation of the client reports one of these codes; the code indexes
// the text. Hosts that include this header hold the same table.
inline constexpr int ZELK_ERROR_COUNT = 27;

inline constexpr const char* const zelk_error_texts[ZELK_ERROR_COUNT] = {
    "正确",
    "打开异步接收器失败，请确认侦听端口是否被占用",
    "网络异常",
    "发送消息失败",
    "设置套接字选项失败",
    "打开读流失败",
    "打开写流失败",
    "投递读请求失败",
    "启动消息服务器失败",
    "配置文件不存在",
    "配置文件格式不正确",
    "输入缓冲区空间不足",
    "从输入缓冲区获取数据失败",
    "消息格式不正确",
    "用户名或密码不正确",
    "缓冲无数据",
    "即将关闭连接",
    "初始化ACE库失败",
    "打开异步连接器失败",
    "异步连接器连接失败，请确认服务器地址和端口",
    "请求失败",
    "连接还未建立",
    "对象已存在",
    "客户端ID不能为空",
    "反馈消息格式不合法",
    "主题为空",
    "主题不存在",
};

// Codes named where the library returns them.
enum ZelkErrorCode {
    ZELK_OK = 0,
    ZELK_NETWORK_ERROR = 2,
    ZELK_SEND_FAILED = 3,
    ZELK_SOCKET_OPTION_FAILED = 4,
    ZELK_OPEN_READ_FAILED = 5,
    ZELK_OPEN_WRITE_FAILED = 6,
    ZELK_POST_READ_FAILED = 7,
    ZELK_CONFIG_MISSING = 9,
    ZELK_CONFIG_MALFORMED = 10,
    ZELK_INPUT_FULL = 11,
    ZELK_INPUT_TAKE_FAILED = 12,
    ZELK_BAD_MESSAGE = 13,
    ZELK_BAD_LOGIN = 14,
    ZELK_NO_DATA = 15,
    ZELK_ACE_INIT_FAILED = 17,
    ZELK_CONNECTOR_OPEN_FAILED = 18,
    ZELK_CONNECT_FAILED = 19,
    ZELK_REQUEST_FAILED = 20,
    ZELK_NOT_CONNECTED = 21,
    ZELK_EMPTY_CLIENT_ID = 23,
    ZELK_BAD_ANSWER = 24,
    ZELK_EMPTY_TOPIC = 25,
    ZELK_NO_SUCH_TOPIC = 26,
};

// The text of a code; "错误编码号超出范围" for a code outside 0..26.
ZELK_API std::string errorText(int code);

}  // namespace ZELK
