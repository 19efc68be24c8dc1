#include "audio/sonvik/AudioErrorText.h"

#include <array>

namespace lumo::sonvik {

std::string GetAudioErrorText(int code) {
    static constexpr std::array<const char*, 12> kTexts{
        "正确",
        "配置文件不存在",
        "配置文件格式不正确",
        "输入缓冲区空间不足",
        "从输入缓冲区获取数据失败",
        "缓冲无数据",
        "对象已存在",
        "进程实例已存在",
        "启动音频接收引擎失败",
        "启动音频播放器失败",
        "初始化加载资源出错",
        "非法空指针",
    };
    if (code < 0 || code >= int(kTexts.size())) {
        return "错误编码号超出范围";
    }
    return kTexts[size_t(code)];
}

}  // namespace lumo::sonvik
