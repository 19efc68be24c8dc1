// The dispatcher of the local UDP channel: every request raised by the UDP
// receive loop comes here, on the receive thread, one at a time.
#include "service/mainframe/LessonHandOver.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/windows/TransListUIWnd.h"

void MainFrameUIWnd::OnUDPEvent(const void* sender, UDPEventArgs& args) {
    (void)sender;
    LogCommandReceived(args.GetCommand());
    if (DispatchCommand(args)) {
        LogCommandEnd(args.GetCommand());
    }
}

bool MainFrameUIWnd::DispatchCommand(UDPEventArgs& args) {
    // One case per command number of the action table that has a branch,
    // each one call into the part that owns the command; a branch that
    // ends early returns false. Numbers without a branch, and 999 for a
    // word that is not in the table, only leave the two lines of the frame.
    switch (args.GetCommand()) {
        case 0:  // startrecorder
            return recording.OnStartRecorder(args);
        case 1:  // stoprecorder
            return recording.OnStopRecorder(args);
        case 2:  // startmsc
            return captionCommands.OnStartMsc(args);
        case 3:  // stopmsc
            return captionCommands.OnStopMsc(args);
        case 5:  // keeplive
            return heartbeat.OnKeepAlive(args);
        case 8:  // captruescreen
            return slides.OnCaptureScreen(args);
        case 9:  // update
            return updates.OnUpdate(args);
        case 10:  // float
            return toolbars.OnFloat(args, [this] { childWindows.PostFocusHandOver(); });
        case 11:  // micpower
            return devices.OnMicPower(args);
        case 12:  // pause
            return recording.OnPause(args);
        case 13:  // resume
            return recording.OnResume(args);
        case 14:  // recharge
            return session.OnUserLogin(
                args, {[this] { mq.Connection().RequestPenStatus(); },
                       [this](const std::string& userId, const std::string& userName) {
                           toolbars.ShowUser(userId, userName);
                           usage.SetUser(userId);
                       },
                       [this] { mq.RunPendingStartTasks(); },
                       [this] { CheckDiskSpace([this](int freeMB) { childWindows.PostFreeSpaceLow(freeMB); }); },
                       [](const std::string& userId) { TransListUIWnd::GetInstance().SetUserId(userId); }});
        case 16:  // supportPage
            return windowCommands.OnSupportPage(args);
        case 17:  // loginOut
            return session.OnLoginOut(
                [this] {
                    toolbars.SetUserId("");
                    post(WindowCommands::kUnregisterHotKey, 1);
                    post(WindowCommands::kUnregisterHotKey, 0);
                },
                [this] {
                    CloseChildWindows();
                    fileTasks.CloseFileDialogs();
                },
                [] {
                    TransListUIWnd& list = TransListUIWnd::GetInstance();
                    list.SetUserId("");
                    if (list.exists()) list.post(TransListUIWnd::kResetList);
                });
        case 18:  // releaseVersion
            post(kReportReleaseNumbers);
            return true;
        case 19:  // releaseUpdate
            return updates.OnReleaseUpdate(args);
        case 20:  // restartmsc
            return captionCommands.OnRestartMsc(args);
        case 21:  // selectFloder
            return fileTasks.OnSelectFolder(args);
        case 22:  // selectFile
            return fileTasks.OnSelectFile(args);
        case 23:  // updateprocess
            return uploadList.OnUpdateProcess(args);
        case 25:  // showuploadlist
            return uploadList.OnShowUploadList(args);
        case 27:  // uploadControlRes
            return uploadList.OnUploadControlRes(args);
        case 28:  // inituploadlist
            return uploadList.OnInitUploadList(args);
        case 35:  // preparelist
            return uploadList.OnPrepareList(args);
        case 37:  // updateFloatPos
            return fileTasks.OnUpdateFloatPos(args);
        case 38:  // offLine
            return captionCommands.OnOffLine(args);
        case 39:  // onLine
            return captionCommands.OnOnLine(args);
        case 40:  // qorvCollecter
            return usage.OnCollect(args);
        case 41:  // guidTip
            return guideTip.OnGuidTip(args);
        case 42:  // usertaskover
            return uploadList.OnUserTaskOver(args);
        case 43:  // translateType
            return captionCommands.OnTranslateType(args);
        case 44:  // trayvisible
            return windowCommands.OnTrayVisible(args);
        case 45:  // getuserid
            return uploadList.OnGetUserId(args);
        case 46:  // getdefaultcachepath
            return windowCommands.OnGetDefaultCachePath(args);
        case 47:  // moreDeviceTip
            return devices.OnMoreDeviceTip(args);
        case 48:  // encheck
            return environCheck.OnEnCheck(args);
        case 49:  // joinresponse
            return companions.OnJoinResponse(args);
        case 51:  // queryportresponse
            return companions.OnQueryPortResponse(args);
        case 52:  // portchange
            return companions.OnPortChange(args);
        case 53:  // zhuanxiePort
            return companions.OnTranscribePort(args);
        case 54:  // taskover
            return uploadList.OnTaskOver(args);
        case 55:  // feedBackFileSelect
            return fileTasks.OnFeedbackFileSelect(args);
        case 56:  // sendlog
            return fileTasks.OnSendLog(args);
        case 57:  // showCaption
            return captionCommands.OnShowCaption(args);
        case 58:  // renameshake
            return naming.OnRenameShake(args);
        case 59:  // volumnAnationStatus
            return childWindows.OnVolumeAnimationStatus(args);
        case 60:  // transtestresult
            return environCheck.OnTransTestResult(args);
        case 61:  // appKill
            OnAppKill();
        case 62:  // checktime
            return recording.OnCheckTime(args);
        case 63:  // RBLogin
            return recordingPeer.OnRBLogin(args);
        case 64:  // RecordRes
            return recordingPeer.OnRecordRes(args);
        case 65:  // RBRecordEnd
            return recordingPeer.OnRBRecordEnd(args);
        case 66:  // startConditionReady
            return recordStart.OnStartConditionReady(args);
        case 68:  // remixType
            return recordStart.OnRemixType(args);
        case 69:  // recordContinueResponse
            return recordStart.OnRecordContinueResponse(args);
        case 70:  // checkResult
            return engineCommands.OnCheckResult(args);
        case 71:  // hotkeyRegi
            return windowCommands.OnHotkeyRegi(args);
        case 72:  // LocalEngineCon
            return engineCommands.OnLocalEngineCon(args);
        case 73:  // CameStatus
            return windowCommands.OnCameStatus(args);
        case 74:  // notQorvane
            return windowCommands.OnNotQorvane(args);
        case 75:  // soundDetection
            return recording.OnSoundDetection(args);
        case 76:  // EngineType
            return engineCommands.OnEngineType(args);
        case 77:  // obqCourseId
            return session.OnObqCourseId(args);
        case 78:  // setTime
            return engineCommands.OnSetTime(args);
        case 79:  // netStatusOffLine
            return engineCommands.OnNetStatusOffLine(args);
        case 80:  // cursorEffect
            return windowCommands.OnCursorEffect(args);
        case 81:  // pptTop
            return windowCommands.OnPptTop(args);
        case 82:  // thirdbusiness
            return mq.OnThirdBusiness(args);
        case 83:  // recordwnd
            return recordStart.OnRecordWnd(args);
        default:
            return true;
    }
}
