#pragma once
// The structure window of TZuDbf (440 x 360, a fixed-pitch memo, "&OK" on a bottom panel), and
// the Qt side of the reader's dialogs interface.
#include <QDialog>
#include <string>
#include <vector>

#include "components/dbf/Dialogs.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ktr::components {

class TDispStruForm : public QDialog {
    Q_OBJECT
public:
    explicit TDispStruForm(const std::vector<std::string> &lines, QWidget *parent = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *Button1 = nullptr;
};

// Message boxes and the structure window on the desktop.
class TQtDbfDialogs final : public dbf::DbfDialogs {
public:
    explicit TQtDbfDialogs(QWidget *parent = nullptr) : parent_(parent) {}
    void ShowMessage(const std::string &text) override;
    void ShowStructure(const std::vector<std::string> &lines) override;

private:
    QWidget *parent_;
};

} // namespace ktr::components
