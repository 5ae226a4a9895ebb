#pragma once
// The COM port dialog, a Win32 view over ComPortPresenter (the list's rules, OK's parsing): a
// drop-down list of the ports that can be opened now, whose open list shows each port's device
// and, where the system knows it, the adapter's description, and, where the update family
// offers it, a transfer rate. A timer, and the system's word that devices changed, ask the
// presenter to look again.
#include <windows.h>

#include <string>
#include <vector>

#include "app/ComPortPresenter.h"
#include "base/win32/Dpi.h"
#include "base/win32/ModalDialog.h"
#include "comm/port/PortWatch.h"
#include "comm/port/SerialPort.h"

namespace ktr::app::win32 {

class TComPortForm final : private ModalDialog, private ComPortView {
public:
    TComPortForm(MainState &state, comm::PortWatch::PortFactory makePort,
                 PortDetailsSource details);
    ~TComPortForm() override;
    TComPortForm(const TComPortForm &) = delete;
    TComPortForm &operator=(const TComPortForm &) = delete;

    // Modal over `owner`, centred on it: true when left with OK. Throws DialogNotShown when the
    // system cannot show it.
    bool Run(HWND owner);

private:
    // ModalDialog.
    void Create() override;
    void Layout(UINT dpi) override;
    void Started() override;
    void OnCommand(int id, int code) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR &result) override;

    void Button1Click();
    void Paint();
    void DrawPortItem(const DRAWITEMSTRUCT &item);
    void ShowChosenDetails();
    int ItemHeight() const;

    // ComPortView.
    void InsertPortRow(int row, const PortRow &port) override;
    void RemovePortRow(int row) override;
    void DescribePortRow(int row, const PortRow &port) override;
    void PortRowsChanged() override;
    int ChosenPortRow() const override;
    void ChoosePortRow(int row) override;
    void ShowRateBox(bool visible, const std::string &chosen) override;
    std::string ChosenPortText() const override;
    std::string ChosenRateText() const override;

    ComPortPresenter presenter_;
    std::vector<PortRow> rows_; // as ComboBox1 lists them
    int columns_[2] = {0, 0};   // where the open list's device and description begin
    UINT dpi_ = 96;
    Font font_;
    HWND GroupBox1 = nullptr, ComboBox1 = nullptr;
    HWND GroupBox2 = nullptr, ComboBox2 = nullptr;
    HWND Button1 = nullptr, Button2 = nullptr;
    HWND toolTip_ = nullptr;   // the chosen port's device, adapter and maker over ComboBox1
    std::wstring toolTipText_; // what toolTip_ shows
};

} // namespace ktr::app::win32
