#pragma once

#include <atomic>
#include <list>
#include <string>

// The log upload task ("sendlog"): copies every ".log" file of the
// program's "log" folder with its secrets masked ("name_u.log" beside it),
// packs the copies into "log.zip", uploads it to the file service and
// answers "sendlogfile" with the upload's result (an empty object after
// any failure); the copies and the archive are removed again. One run at a
// time: a second waits for the first.
void LogUploadThreadProc(const std::atomic<bool>* stop);

// The bare names of the files of `folder` (and of its sub-folders whose
// names end so) that end in `ending`. Copies left behind by a run that was
// cut short ("_u.log") are removed, not collected.
void CollectFileNames(const std::string& folder, std::list<std::string>& names, const std::string& ending);
// One copy name per name, in order ("" for a name without a ".").
void CopyLogsForUpload(const std::list<std::string>& names, std::list<std::string>& copies);
// Copies the log file `name` to its copy name with every line's secrets
// masked; `copyName` is "" for a name without a ".".
void CopyLogForUpload(const std::string& name, std::string& copyName);
// Packs the copies that exist into "log.zip" (deleting each), uploads it
// and tells the client.
void ZipAndUploadLogs(const std::list<std::string>& copies, const std::atomic<bool>* stop);
