#pragma once

// What the service and the upload tool agree on: the names of the files in a
// lesson folder, which the service writes and the upload tool reads, and the
// pipe through which the service hands a finished lesson over.

namespace lumo::app {

// The upload tool's pipe ("\\.\pipe\Sendrel.pipe"); the service writes a
// lesson folder's path into it.
inline constexpr const char* kUploadPipeName = "Sendrel.pipe";

// The recording as the recorder leaves it, and as made streamable for upload.
inline constexpr const char* kLessonRawVideo = "video_.mp4";
inline constexpr const char* kLessonVideo = "video.mp4";
// The second video the recording peer writes.
inline constexpr const char* kLessonSecondVideo = "RBvideo.mp4";
inline constexpr const char* kLessonAudio = "audio.mp3";
// The lesson's description.
inline constexpr const char* kLessonInfo = "info.json";
inline constexpr const char* kLessonText = "text.txt";
inline constexpr const char* kLessonZyInfo = "zyInfo.json";
// The upload state of the second video.
inline constexpr const char* kLessonThirdInfo = "thirdinfo.json";
// Audio recorded while the speech service was out of reach, and its list.
inline constexpr const char* kLessonOfflineFolder = "offLine";
inline constexpr const char* kLessonOfflineList = "offLine/offLine.json";
// The slide thumbnails and their list.
inline constexpr const char* kLessonVadFolder = "vad";
inline constexpr const char* kLessonVadList = "vad/vad.json";

}  // namespace lumo::app
