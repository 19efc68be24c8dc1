#pragma once

#include <atomic>
#include <string>

// The feedback picture task ("feedBackFileSelect"): pick a picture, upload
// it, answer "sendFeedBackSelectFile" with the upload's result.
void FeedbackFileThreadProc(const std::string& time, const std::atomic<bool>* stop);

// The evaluation document task ("selectFile"): pick a document, upload it,
// have it converted when the upload gave a context id, answer
// "sendSelectFile" with code, contextId, convertInfo, filePath and time.
void EvaluationFileThreadProc(const std::string& time, const std::atomic<bool>* stop);
