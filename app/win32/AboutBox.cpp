/*
 * TAboutBox is the AboutView of an AboutPresenter. texts_ keeps what ShowTexts last received, and
 * ShowModal builds a stack Dialog over those texts, recording it in shown_ so that the presenter's
 * CloseBox can end it. The Dialog creates its controls once in Create, then sets fonts and
 * positions in Layout for the window's DPI. OK, Cancel and the close box all go to the presenter
 * rather than ending the dialog directly.
 */
#include "app/win32/AboutBox.h"

#include "app/AboutLayout.h"
#include "app/Texts.h"
#include "app/win32/Pictures.h"
#include "app/win32/Resources.h"
#include "app/win32/WideText.h"
#include "app/win32/WidgetStyle.h"
#include "base/win32/Dpi.h"
#include "base/win32/ModalDialog.h"
#include "base/win32/Placement.h"

namespace ktr::app::win32 {

using namespace about_layout;

class TAboutBox::Dialog final : public ModalDialog {
public:
    Dialog(const AboutTexts &texts, AboutPresenter &presenter)
        : texts_(texts), presenter_(presenter) {}

private:
    void Create() override {
        // Raised inner and lowered outer bevel: an etched frame.
        AddControl(L"STATIC", L"", SS_ETCHEDFRAME, IDC_ABOUT_PANEL);
        CreatePictureWindow(Window(), IDC_ABOUT_ICON, Picture::Program,
                            Wide(text::kProgramPicture).c_str());
        AddControl(L"STATIC", Wide(texts_.version).c_str(), SS_NOPREFIX, IDC_ABOUT_VERSION);
        AddControl(L"STATIC", Wide(texts_.copyright).c_str(), SS_NOPREFIX, IDC_ABOUT_COPYRIGHT);
        AddControl(L"STATIC", Wide(texts_.comments).c_str(), SS_NOPREFIX, IDC_ABOUT_COMMENTS);
        AddControl(L"BUTTON", Wide(text::kOk).c_str(), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                   IDOK);
    }

    // The fonts are made again for each DPI and held in members, because the controls keep using
    // them after WM_SETFONT and they must outlive the controls.
    void Layout(UINT dpi) override {
        font_ = CreateFormFont(kFont, dpi);
        versionFont_ = CreateFormFont(kVersionFont, dpi);
        for (int id : {IDC_ABOUT_COPYRIGHT, IDC_ABOUT_COMMENTS, IDOK})
            SetFont(id, font_.get());
        SetFont(IDC_ABOUT_VERSION, versionFont_.get());
        // The panel is a frame behind its controls, which stand on the box.
        PlaceControl(Item(IDC_ABOUT_PANEL), kPanel1, dpi);
        PlaceControl(Item(IDC_ABOUT_ICON), Within(kPanel1, kProgramIcon), dpi);
        PlaceControl(Item(IDC_ABOUT_VERSION), Within(kPanel1, kVersion), dpi);
        PlaceControl(Item(IDC_ABOUT_COPYRIGHT), Within(kPanel1, kLabel1), dpi);
        PlaceControl(Item(IDC_ABOUT_COMMENTS), Within(kPanel1, kComments), dpi);
        PlaceControl(Item(IDOK), kOKButton, dpi);
        SetClientSize(Scale(kClientWidth, dpi), Scale(kClientHeight, dpi), dpi);
    }

    void SetFont(int id, HFONT font) const {
        ::SendMessageW(::GetDlgItem(Window(), id), WM_SETFONT, reinterpret_cast<WPARAM>(font),
                       FALSE);
    }

    // IDCANCEL, sent for Escape, is treated like OK. Either one only tells the presenter, which
    // closes the box through CloseBox.
    void OnCommand(int id, int) override {
        if (id == IDOK || id == IDCANCEL) presenter_.OKButtonClick();
    }

    void OnClose() override { presenter_.OKButtonClick(); }

    const AboutTexts &texts_;
    AboutPresenter &presenter_;
    Font font_, versionFont_;

    friend class TAboutBox;
};

TAboutBox::TAboutBox(const std::string &versionText)
    : presenter_(std::make_unique<AboutPresenter>(static_cast<AboutView &>(*this), versionText)) {}

TAboutBox::~TAboutBox() = default;

void TAboutBox::ShowModal(HWND owner) {
    Dialog dialog(texts_, *presenter_);
    shown_ = &dialog;
    try {
        // shown_ is cleared on both the normal and the throwing exit, so CloseBox never reaches a
        // Dialog that has left the stack.
        dialog.Run(owner, Wide(texts_.caption));
    } catch (...) {
        shown_ = nullptr;
        throw;
    }
    shown_ = nullptr;
}

void TAboutBox::CloseBox() {
    // Does nothing when no box is showing.
    if (shown_) shown_->End(IDOK);
}

} // namespace ktr::app::win32
