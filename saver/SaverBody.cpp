// SaverBody: the handlers of VorlaRun.
#include "saver/SaverBody.h"

#include "framework/image/ImgBlock.h"
#include "framework/image/ImgDevice.h"
#include "framework/process/WinUtils.h"
#include "framework/runtime/ErrorBox.h"
#include "framework/settings/Common1.h"
#include "framework/settings/MiscProcs.h"
#include "platform/SignalRelay.h"
#include "saver/PreviewPicture.h"
#include "saver/wConfig.h"

void SaverMain(const std::string& commandLine) {
    Qssaver* session = SsCreate(commandLine);
    if (session == nullptr) return;
    SsSetShow(*session, StartShow);
    SsSetConfigure(*session, ShowConfig);
    SsSetPreviewPaint(*session, PaintPreview);
    SsSetInstall(*session, InstallSaver);
    SsRun(*session);
    SsFree(session);
}

void StartShow(Qssaver&) {
    const std::string folder = ReadInstFolder();
    if (!DirExists(folder)) {
        ErrorBox(DataFolderMessage(folder));
        return;
    }
    // A desktop stops the saver by signalling VorlaRun; the full-screen player must follow.
    SignalRelayStart();
    RunProgram(AddSlash(folder) + PlayerFileName, "", folder, false, true);
    SignalRelayStop();
}

void ShowConfig(Qssaver&) {
    RunConfigDialog();
}

void PaintPreview(Qssaver& session) {
    QownedImage held;
    Qimage& picture = held.img;
    ImgFromBlock(PreviewPicture, picture);
    ImgSmoothResize(picture, picture, session.Width, session.Height);
    ImgDraw(picture, session.PaintDC, 0, 0);
}

void InstallSaver(Qssaver&) {
    SsInstall(ProgramPath());
}
