// PreviewWindow: the preview child window and its event loop. X events map onto the window
// messages of the preview: an exposure is a paint, the window's destruction (which also
// follows from its parent's) and a close request post the quit, and SIGTERM quits.
#include "saver/SaverSession.h"

#include "platform/XDisplay.h"

namespace {

QsaverSession* previewSession = nullptr; // the session of the running preview; one per process
bool quitPosted = false;

// The paint context lives exactly as long as the paint, also when the handler fails.
class PaintScope {
  public:
    PaintScope(QsaverSession& session, unsigned long window) : session_(session) {
        session_.PaintDC = XdcForWindow(window);
    }
    ~PaintScope() {
        XdcFree(session_.PaintDC);
        session_.PaintDC = nullptr;
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

  private:
    QsaverSession& session_;
};

SsMessage MessageOf(const XdEvent& event) {
    switch (event.kind) {
    case XdEventExpose:
        return SsMsgPaint;
    case XdEventDestroy:
        return SsMsgDestroy;
    case XdEventClose:
        return SsMsgClose;
    case XdEventTerminate:
        return SsMsgQuit;
    default:
        return SsMsgOther;
    }
}

void RunLoop() {
    quitPosted = false;
    XdEvent event;
    while (!quitPosted && XdNextEvent(event)) {
        const SsMessage message = MessageOf(event);
        // A termination request is a quit message of its own, not one for a window.
        if (message == SsMsgQuit)
            quitPosted = true;
        else if (event.window == previewSession->PreviewWnd)
            PreviewWndProc(event.window, message);
    }
}

} // namespace

int32_t PreviewWndProc(unsigned long window, SsMessage message) {
    QsaverSession& session = *previewSession;
    switch (message) {
    case SsMsgDestroy:
    case SsMsgClose:
        quitPosted = true;
        return 0;
    case SsMsgQuit:
        return 0;
    case SsMsgPaint: {
        PaintScope paint(session, window);
        if (session.PaintDC == nullptr) return 0;
        if (session.OnPreviewPaint)
            session.OnPreviewPaint(session);
        else
            XdcFillBlack(session.PaintDC, 0, 0, session.Width, session.Height);
        return 0;
    }
    default:
        return 0;
    }
}

void SsPreview(QsaverSession& session) {
    // A number that names no window ends the preview at once: nothing could ever end the
    // loop. XdOpen's error handler turns X errors into results instead of an exit. The root
    // window is no preview area: the child would cover the whole desktop until a signal came.
    if (!XdOpen()) return SsFail(session, "cannot paint the preview: " + SsNoDisplayReason());
    const std::string window = std::to_string(session.Wnd);
    if (XdIsRootWindow(session.Wnd)) {
        XdClose();
        return SsFail(session, "cannot paint the preview: window " + window + " is a root window");
    }
    // The child sits inside the parent's border, so it covers the parent's inside size.
    if (!XdWindowSize(session.Wnd, session.Width, session.Height)) {
        XdClose();
        return SsFail(session, "cannot paint the preview: there is no window " + window);
    }
    previewSession = &session;
    XdCatchTerminate();
    session.PreviewWnd = XdCreateChild(session.Wnd, 0, 0, session.Width, session.Height,
                                       "SSaver_Preview_Class", "SSaver_Preview_Window");
    if (session.PreviewWnd == 0) {
        XdClose();
        return SsFail(session, "cannot paint the preview: no window could be made in " + window);
    }
    try {
        if (session.OnPreviewOpen) session.OnPreviewOpen(session);
        RunLoop();
        if (previewSession->OnPreviewClose) previewSession->OnPreviewClose(*previewSession);
    } catch (...) {
        XdClose();
        throw;
    }
    XdClose();
}
