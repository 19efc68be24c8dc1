// The near-duplicate filter on real PNG pictures in a real course folder,
// and the thumbnail list it shares with the main window's appends.
#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "service/devices/VadImageFilter.h"
#include "service/devices/VadJsonFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

// Slide-like pictures: a white page with a dark block whose place tells
// the slides apart; `noise` scatters a few changed pixels over it.
enum class Slide { A, B };

cv::Mat Picture(Slide slide, int noise = 0) {
    cv::Mat picture(360, 640, CV_8UC3, cv::Scalar(250, 250, 250));
    const cv::Rect block = slide == Slide::A ? cv::Rect(40, 40, 260, 140) : cv::Rect(340, 180, 260, 140);
    cv::rectangle(picture, block, cv::Scalar(30, 60, 120), cv::FILLED);
    cv::putText(picture, slide == Slide::A ? "Lesson one" : "Summary", cv::Point(60, 300), cv::FONT_HERSHEY_SIMPLEX,
                1.5, cv::Scalar(0, 0, 0), 3);
    cv::RNG rng(7);
    for (int i = 0; i < noise; ++i) {
        picture.at<cv::Vec3b>(rng.uniform(0, picture.rows), rng.uniform(0, picture.cols)) = cv::Vec3b(0, 0, 255);
    }
    return picture;
}

struct Thumb {
    std::string name;
    int time;
    std::string type;
    int index;  // -1: no index
    Slide slide;
    int noise = 0;
};

class VadImageFilterTest : public testing::Test {
protected:
    fs::path course = lumo::test::TestRoot() / "course";
    fs::path vad = course / "vad";
    VadJsonFile list{(course / "vad" / "vad.json").string()};

    void SetUp() override { fs::create_directories(vad); }

    void Add(const Thumb& thumb) {
        ASSERT_TRUE(cv::imwrite((vad / thumb.name).string(), Picture(thumb.slide, thumb.noise)));
        Poco::JSON::Object line;
        line.set("thumbname", thumb.name);
        line.set("time", thumb.time);
        line.set("imageType", thumb.type);
        if (thumb.index >= 0) {
            line.set("index", thumb.index);
            line.set("anime", 2);
        }
        ASSERT_TRUE(list.Append(line));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& record : VadImageFilter::LoadThumbnailList(course.string())) names.push_back(record.thumbname);
        return names;
    }
    std::string ListText() const {
        std::ifstream in(list.path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(VadImageFilterTest, HashTellsNearDuplicatesFromOtherSlides) {
    Add({"1.png", 0, "vad", -1, Slide::A});
    Add({"2.png", 0, "vad", -1, Slide::A, 40});
    Add({"3.png", 0, "vad", -1, Slide::B});
    const auto a = VadImageFilter::ComputeImageHash((vad / "1.png").string());
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, VadImageFilter::ComputeImageHash((vad / "1.png").string()));
    EXPECT_TRUE(VadImageFilter::IsNearDuplicate((vad / "1.png").string(), (vad / "2.png").string(), 2));
    EXPECT_FALSE(VadImageFilter::IsNearDuplicate((vad / "1.png").string(), (vad / "3.png").string(), 8));

    lumo::test::LogCapture log;
    EXPECT_FALSE(VadImageFilter::IsNearDuplicate((vad / "1.png").string(), (vad / "gone.png").string(), 64));
    EXPECT_TRUE(log.contains("compare exception"));
}

// One pass over the two newest pictures: which file goes, and what the
// list holds afterwards.
struct PassCase {
    const char* what;
    bool pptExists;
    int vadThreshold;
    int pptVadThreshold;
    std::vector<Thumb> thumbs;
    std::vector<std::string> kept;  // the names left in the list, in order
    const char* timeOfLast;         // the last line's "time" member afterwards
};

class FilterPass : public VadImageFilterTest, public testing::WithParamInterface<PassCase> {};

TEST_P(FilterPass, KeepsTheRightPicture) {
    const PassCase& c = GetParam();
    for (const Thumb& thumb : c.thumbs) Add(thumb);
    VadImageFilter filter(c.vadThreshold, c.pptVadThreshold);
    filter.SetPptExists(c.pptExists);
    filter.FilterNearDuplicates(course.string());

    EXPECT_EQ(Names(), c.kept) << c.what;
    for (const Thumb& thumb : c.thumbs) {
        const bool kept = std::find(c.kept.begin(), c.kept.end(), thumb.name) != c.kept.end();
        EXPECT_EQ(fs::exists(vad / thumb.name), kept) << c.what << ": " << thumb.name;
    }
    const std::string lastLine = c.kept.back() + "\",\"time\":" + c.timeOfLast + "}";
    EXPECT_NE(ListText().find(lastLine), std::string::npos) << ListText();
}

const std::string T1 = "20240303090507042.png", T2 = "20240303090512001.png", T3 = "20240303090520500.png";

INSTANTIATE_TEST_SUITE_P(Cases, FilterPass,
                         testing::Values(PassCase{"two equal screen pictures: the newer stays under the older time",
                                                  false,
                                                  0,
                                                  0,
                                                  {{T1, 1000, "vad", -1, Slide::A}, {T2, 5000, "vad", -1, Slide::A}},
                                                  {T2},
                                                  "1000"},
                                         PassCase{"two different screen pictures stay",
                                                  false,
                                                  3,
                                                  3,
                                                  {{T1, 1000, "vad", -1, Slide::A}, {T2, 5000, "vad", -1, Slide::B}},
                                                  {T1, T2},
                                                  "5000"},
                                         PassCase{"a screen picture after its slide goes, the slide stays",
                                                  true,
                                                  0,
                                                  4,
                                                  {{T1, 1000, "ppt", 3, Slide::A}, {T2, 5000, "vad", -1, Slide::A, 40}},
                                                  {T1},
                                                  "1000"},
                                         PassCase{"a slide after its screen picture replaces it",
                                                  true,
                                                  0,
                                                  4,
                                                  {{T1, 1000, "vad", -1, Slide::B}, {T2, 5000, "ppt", 4, Slide::B}},
                                                  {T2},
                                                  "5000"},
                                         PassCase{"two slides of one index: the newer goes without a comparison",
                                                  false,
                                                  0,
                                                  0,
                                                  {{T1, 1000, "ppt", 2, Slide::A}, {T2, 5000, "ppt", 2, Slide::B}},
                                                  {T1},
                                                  "1000"},
                                         PassCase{"two different slides stay",
                                                  false,
                                                  10,
                                                  10,
                                                  {{T1, 1000, "vad", -1, Slide::B},
                                                   {T2, 2000, "ppt", 2, Slide::A},
                                                   {T3, 5000, "ppt", 3, Slide::B}},
                                                  {T1, T2, T3},
                                                  "5000"}));

TEST_F(VadImageFilterTest, SlideRewriteKeepsEveryMemberAndDropsGonePictures) {
    Add({T1, 1000, "vad", -1, Slide::A});
    Add({T2, 2000, "ppt", 2, Slide::A});
    Add({T3, 5000, "ppt", 3, Slide::B});
    fs::remove(vad / T1);
    VadImageFilter(0, 0).FilterNearDuplicates(course.string());
    const std::string text = ListText();
    EXPECT_EQ(text.find(T1), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"anime":2,"imageType":"ppt","index":2,"thumbname":")" + T2 + R"(","time":2000})"),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(list.path() + ".tmp"));
}

TEST_F(VadImageFilterTest, ABadLineStopsThePassAndLosesNothing) {
    Add({T1, 1000, "vad", -1, Slide::A});
    { std::ofstream(list.path(), std::ios::app) << "{\"thumbname\": \"x.png\", trunc\n"; }
    Add({T2, 5000, "vad", -1, Slide::A});
    const std::string before = ListText();
    lumo::test::LogCapture log;
    VadImageFilter(5, 5).FilterNearDuplicates(course.string());
    EXPECT_TRUE(log.contains("readVadJson err: msg"));
    EXPECT_TRUE(log.contains("empty path, no files need compare!"));
    EXPECT_EQ(ListText(), before);
    EXPECT_TRUE(fs::exists(vad / T1));
    EXPECT_TRUE(fs::exists(vad / T2));
}

TEST_F(VadImageFilterTest, AnUnreadablePictureCountsAsDifferent) {
    Add({T1, 1000, "vad", -1, Slide::A});
    Add({T2, 5000, "vad", -1, Slide::A});
    { std::ofstream(vad / T2, std::ios::trunc) << "not a picture"; }
    VadImageFilter(64, 64).FilterNearDuplicates(course.string());
    EXPECT_EQ(Names(), (std::vector<std::string>{T1, T2}));
}

TEST_F(VadImageFilterTest, AppendsDuringRewritesAreNotLost) {
    Add({T1, 1000, "vad", -1, Slide::A});
    Add({T2, 2000, "ppt", 1, Slide::B});
    std::atomic<bool> done{false};
    std::thread filterThread([&] {
        VadImageFilter filter(0, 0);
        while (!done) filter.FilterNearDuplicates(course.string());
    });
    // Each appended line names a picture of its own, so the filter keeps it
    // (slides of different indices are never merged).
    constexpr int kAppends = 60;
    for (int i = 0; i < kAppends; ++i) {
        Add({"p" + std::to_string(1000 + i) + ".png", 3000 + i, "ppt", 100 + i, i % 2 ? Slide::B : Slide::A});
    }
    done = true;
    filterThread.join();
    const auto names = Names();
    ASSERT_EQ(names.size(), 2u + kAppends);
    EXPECT_EQ(names.back(), "p" + std::to_string(1000 + kAppends - 1) + ".png");
}

}  // namespace
