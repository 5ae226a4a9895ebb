#pragma once
// The main window: the shared state, the menu, the toolbar, the file box and the splash panel,
// a Qt view over MainPresenter, which holds the rules (the guided sequence among them). It shows
// what the presenter says and forwards what the user did.
#include <functional>
#include <memory>
#include <vector>

#include <QMainWindow>
#include <QStringList>

#include "app/MainPresenter.h"
#include "app/MainState.h"
#include "app/MainView.h"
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

class TMainForm final : public QMainWindow, private MainView {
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

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormDestroy();
    void BuildMenus();
    void BuildToolBar(QWidget *client);
    void BuildPanel1(QWidget *client);
    void BuildPanel2(QWidget *client);
    // Runs a presenter's handler; an exception escaping it goes to the exception box.
    std::function<void()> Handler(void (MainPresenter::*handler)());

    // MainView.
    void ShowGuidedMode() override;
    void SetStartEnabled(bool enabled) override;
    std::string FileBoxText() const override;
    void SetFileBoxText(const std::string &text) override;
    void StartStepTimer() override;
    void StopStepTimer() override;
    BoxAnswer ShowBox(BoxType type, BoxButtons buttons, const std::string &text) override;
    std::optional<std::string> OpenFile(const OpenFileRequest &request) override;
    bool RunComPortDialog() override;
    void RunUpdateDialog(update::Family family) override;
    void ShowAboutBox() override;
    void OpenUrl(const std::string &url) override;
    void CloseWindow() override;

    Options options_;
    QString settingsBesideProgram_; // see SettingsFiles
    MainState state_;
    std::unique_ptr<MainPresenter> presenter_;

    QAction *Send1 = nullptr;
    QAction *ToolButton3 = nullptr;  // Start
    std::vector<QMenu *> notGuided_; // the menus that guided mode hides
    QToolBar *ToolBar1 = nullptr;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label4 = nullptr;
    QTimer *Timer1 = nullptr;
    std::unique_ptr<TAboutBox> AboutBox;
};

} // namespace ktr::app
