#pragma once
// The main window: the shared state, the menu, the toolbar, the file box, the splash panel and
// the guided sequence that leads an owner from the welcome box to the end of an update. It only
// turns user actions into calls on the core (routing, the dialogs, the settings file).
#include <functional>
#include <memory>

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>

#include "app/MainState.h"
#include "update/Routing.h"

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QTimer;
class QToolBar;
class QWidget;

namespace ktr::app {

class TAboutBox;

class TMainForm final : public QMainWindow {
public:
    using UpdateDialogFactory =
        std::function<std::unique_ptr<QDialog>(update::Family, MainState &, QWidget *centreOn)>;
    struct Options {
        QStringList arguments;                // the command line after the program's name
        QString settingsPath;                 // empty: beside the program (SettingsFilePath())
        UpdateDialogFactory makeUpdateDialog; // empty: the real update dialogs
    };

    explicit TMainForm(Options options);
    ~TMainForm() override;

    MainState &State() { return state_; }
    const MainState &State() const { return state_; }

    // Event handlers.
    void Open1Click();
    void Edit1Change();
    void Send1Click();
    void Comm2Click();
    void Exit1Click();
    void GetFirmware1Click();
    void AboutClick();
    void Timer1Timer();
    // Files dropped on the window (manual mode only).
    void WMDropFiles(const QList<QUrl> &files);

    // The first command-line argument "-MAN", in any letter case, selects manual mode.
    static bool IsManualMode(const QStringList &arguments);
    // The file-open dialog's file name as the settings file sees it (the last confirmed name).
    const QString &OpenDialogFileName() const { return openDialogFileName_; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void BuildMenus();
    void BuildToolBar(QWidget *client);
    void BuildPanel1(QWidget *client);
    void BuildPanel2(QWidget *client, int height);
    void EnterGuidedMode();
    void SetStartEnabled(bool enabled);
    void Schedule(int step);
    // Runs a handler; an exception escaping it goes to the exception box.
    std::function<void()> Handler(void (TMainForm::*handler)());

    Options options_;
    MainState state_;
    QString iniFolder_;          // the file-open dialog's initial folder
    QString openDialogFileName_; // the file-open dialog's file name

    QAction *Open1 = nullptr, *Send1 = nullptr, *Comm2 = nullptr, *Exit1 = nullptr;
    QAction *ToolButton1 = nullptr, *ToolButton3 = nullptr, *ToolButton6 = nullptr,
            *ToolButton9 = nullptr;
    QMenu *File1 = nullptr, *Actions1 = nullptr, *Action1 = nullptr, *HelpH1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label4 = nullptr;
    QTimer *Timer1 = nullptr;
    std::unique_ptr<TAboutBox> AboutBox;
};

} // namespace ktr::app
