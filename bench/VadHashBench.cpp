// The thumbnail filter's comparison of two 1920x1080 screen pictures: the
// DCT hash of each (PNG decoding included) and their Hamming distance,
// beside OpenCV's plain absdiff + norm of the same pictures once decoded,
// and the decoding alone.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "service/devices/VadImageFilter.h"
#include "tests/support/TempRoot.h"

namespace {

// Two busy slides that differ a little: text lines, blocks and a gradient.
struct Pictures {
    lumo::test::TempRoot root{"lumo-vad-bench"};
    std::string first = (root.path() / "first.png").string();
    std::string second = (root.path() / "second.png").string();

    Pictures() {
        cv::Mat slide(1080, 1920, CV_8UC3);
        for (int y = 0; y < slide.rows; ++y) slide.row(y).setTo(cv::Scalar(200 + y % 50, 230, 250 - y % 40));
        cv::rectangle(slide, cv::Rect(120, 120, 700, 380), cv::Scalar(40, 80, 160), cv::FILLED);
        for (int line = 0; line < 12; ++line) {
            cv::putText(slide, "Line of the lesson number " + std::to_string(line), cv::Point(900, 160 + line * 70),
                        cv::FONT_HERSHEY_SIMPLEX, 1.4, cv::Scalar(10, 10, 10), 3);
        }
        cv::imwrite(first, slide);
        cv::circle(slide, cv::Point(1600, 900), 60, cv::Scalar(0, 0, 255), cv::FILLED);
        cv::imwrite(second, slide);
    }
};

Pictures& Shared() {
    static Pictures pictures;
    return pictures;
}

void BM_DctHashCompare(benchmark::State& state) {
    const Pictures& p = Shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(VadImageFilter::IsNearDuplicate(p.first, p.second, 4));
    }
}
BENCHMARK(BM_DctHashCompare)->Unit(benchmark::kMillisecond);

void BM_AbsdiffNormDecoded(benchmark::State& state) {
    const Pictures& p = Shared();
    const cv::Mat a = cv::imread(p.first, cv::IMREAD_COLOR);
    const cv::Mat b = cv::imread(p.second, cv::IMREAD_COLOR);
    cv::Mat difference;
    for (auto _ : state) {
        cv::absdiff(a, b, difference);
        benchmark::DoNotOptimize(cv::norm(difference, cv::NORM_L2));
    }
}
BENCHMARK(BM_AbsdiffNormDecoded)->Unit(benchmark::kMillisecond);

void BM_DecodeBoth(benchmark::State& state) {
    const Pictures& p = Shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cv::imread(p.first, cv::IMREAD_COLOR));
        benchmark::DoNotOptimize(cv::imread(p.second, cv::IMREAD_COLOR));
    }
}
BENCHMARK(BM_DecodeBoth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
