/*
 * Builds the main window from the menu, tool bar and layout tables, and acts as the MainView of a
 * MainPresenter that makes the decisions. Every menu item, tool button, link click, timer tick and
 * file box edit is wired through Handler, which calls one presenter member inside Guarded, so an
 * exception ends in the exception box instead of crossing the event loop. The presenter's view
 * calls run the COM port, update and About dialogs modally and send desktop requests through
 * AppDialogs. The presenter is made after all widgets, and the settings folder it reads is written
 * back when the window is destroyed.
 */
#include "app/qt/Main.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/GuidedSequence.h"
#include "app/MainLayout.h"
#include "app/MainMenu.h"
#include "app/MainToolBar.h"
#include "app/Texts.h"
#include "app/qt/AboutBox.h"
#include "app/qt/ClickLabel.h"
#include "app/qt/ComPortForm.h"
#include "app/qt/Dialogs.h"
#include "app/qt/ExceptionBox.h"
#include "app/qt/MenuMnemonics.h"
#include "app/qt/Pictures.h"
#include "app/qt/Placement.h"
#include "app/qt/QtText.h"
#include "app/qt/Settings.h"
#include "app/qt/ToolBarImages.h"
#include "app/qt/UpdateDialogs.h"
#include "app/qt/WidgetStyle.h"

namespace ktr::app {
namespace {

using namespace main_layout;

// A URL that is not a local file gives an empty string; the presenter decides what to do with the
// list.
std::vector<std::string> LocalFiles(const QList<QUrl> &urls) {
    std::vector<std::string> files;
    for (const QUrl &url : urls)
        files.push_back(url.toLocalFile().toStdString());
    return files;
}

using Click = void (MainPresenter::*)();

// The switch has no default, so a compiler can warn when a command has no case; About and any
// value outside the enum fall through to AboutClick.
Click HandlerOf(MainCommand command) {
    switch (command) {
    case MainCommand::Open:
        return &MainPresenter::Open1Click;
    case MainCommand::GetFirmware:
        return &MainPresenter::GetFirmware1Click;
    case MainCommand::Exit:
        return &MainPresenter::Exit1Click;
    case MainCommand::Start:
        return &MainPresenter::Send1Click;
    case MainCommand::ComPort:
        return &MainPresenter::Comm2Click;
    case MainCommand::About:
        break;
    }
    return &MainPresenter::AboutClick;
}

// The action is owned by `owner`, and its object name comes from the menu or tool bar table.
QAction *NewAction(QObject *owner, const char *name, const QString &text) {
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TMainForm::TMainForm(Options options) : options_(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
    // SettingsFilePath reports through the pointer whether the file lies beside the program;
    // ReadIniFolder receives that flag when the presenter is built.
    if (options_.settingsPath.isEmpty())
        options_.settingsPath = SettingsFilePath(&settingsBesideProgram_);
    if (!options_.makeUpdateDialog)
        options_.makeUpdateDialog = [](update::Family family, MainState &state, QWidget *centreOn) {
            return std::unique_ptr<QDialog>(MakeUpdateDialog(family, state, centreOn).release());
        };
    setWindowIcon(ProgramIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    BuildMenus();
    BuildToolBar(client);
    BuildPanel1(client);
    BuildPanel2(client);
    auto *statusBar = new QStatusBar(client);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    statusBar->setGeometry(QRectOf(StatusBarBox(false)));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(GuidedSequence::kStepMs);
    // Handlers read presenter_ only when they run, so wiring them before presenter_ is made
    // further down holds as long as nothing fires earlier; the timer starts only through
    // StartStepTimer.
    connect(Timer1, &QTimer::timeout, this, Handler(&MainPresenter::Timer1Timer));

    // Label4 is right-aligned by its own width, which the earlier adjustSize set. For example, a
    // width of 800, a label of 200 and a margin of 10 put its left edge at 590.
    Label4->move(kClientWidth - Label4->width() - kLabel4RightMargin, Label4->y());
    client->setFixedSize(kClientWidth, ClientHeight(false));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    std::vector<std::string> arguments;
    for (const QString &argument : options_.arguments)
        arguments.push_back(argument.toStdString());
    // The presenter gets this window as its view, the shared state_, the arguments as UTF-8
    // strings, and the folder read from the settings file.
    presenter_ = std::make_unique<MainPresenter>(
        static_cast<MainView &>(*this), state_, arguments,
        ReadIniFolder(options_.settingsPath, settingsBesideProgram_).toStdString());
    setWindowTitle(FromStd(presenter_->Caption()));
    // With a fixed-size constraint the window's size follows the fixed client area and the bars;
    // adjustSize applies that size before the window is centred.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CentreOnScreen(this);

    // The About box is built once, after the presenter, and each ShowAboutBox reuses it.
    AboutBox = std::make_unique<TAboutBox>(state_.VersionText, this);
}

TMainForm::~TMainForm() {
    FormDestroy();
}

// Centred on the screen, also where no window manager places it; once more when shown, when the
// frame's size may be known. The dialogs centre themselves on this window.
void TMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring from the taskbar,
    // and leaves the window where it is.
    if (!event->spontaneous()) CentreOnScreen(this);
}

// Guided mode keeps only the menus marked guided and Panel2, which moves with the status bar to
// the guided boxes. Qt hides a visible window when setWindowFlags changes its flags, so the window
// must be shown again afterwards.
void TMainForm::ShowGuidedMode() {
    auto *client = centralWidget();
    client->setFixedSize(kClientWidth, ClientHeight(true));
    for (QMenu *menu : notGuided_)
        menu->menuAction()->setVisible(false);
    ToolBar1->hide();
    Panel1->hide();
    Panel2->setGeometry(QRectOf(Panel2Box(true)));
    findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->setGeometry(QRectOf(StatusBarBox(true)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(false);
}

std::function<void()> TMainForm::Handler(void (MainPresenter::*handler)()) {
    // presenter_.get() is read at call time, so the handler reaches whichever presenter exists
    // then.
    return [this, handler] { Guarded(this, [&] { (presenter_.get()->*handler)(); }); };
}

void TMainForm::BuildMenus() {
    for (const MainMenu &m : MainMenus()) {
        QMenu *menu = menuBar()->addMenu(FromStd(m.title));
        menu->setObjectName(QString::fromLatin1(m.name));
        // An open menu is announced by its caption.
        menu->setAccessibleName(QString(menu->title()).remove(u'&'));
        // The menus kept here are the ones ShowGuidedMode hides.
        if (!m.guided) notGuided_.push_back(menu);
        for (const MainMenuItem &item : m.items) {
            if (item.separatorBefore) menu->addSeparator()->setObjectName(QStringLiteral("N1"));
            QAction *action = NewAction(this, item.name, FromStd(item.text));
            // ctrlKey holds a Qt key code combined with Ctrl; zero means the item has no shortcut.
            if (item.ctrlKey) action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(item.ctrlKey)));
            menu->addAction(action);
            connect(action, &QAction::triggered, this, Handler(HandlerOf(item.command)));
            // The Start action is kept so that SetStartEnabled can switch it together with the
            // Start tool button.
            if (item.command == MainCommand::Start) Send1 = action;
        }
    }
    OpenFirstMenuOnMnemonic(menuBar());
}

void TMainForm::BuildToolBar(QWidget *client) {
    ToolBar1 = new QToolBar(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize({kToolImageSize, kToolImageSize});
    ToolBar1->setGeometry(QRectOf(kToolBar1));
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar { border-top: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"));

    for (const ToolBarItem &item : kToolBarItems) {
        // A separator goes between buttons, never before the first.
        if (!ToolBar1->actions().isEmpty()) ToolBar1->addSeparator();
        QAction *action = NewAction(this, item.name, FromStd(item.caption));
        action->setIcon(ToolBarIcon(item.image));
        action->setEnabled(item.enabled);
        ToolBar1->addAction(action);
        // widgetForAction returns the button that the tool bar made for the action; its name, font
        // and size are set on that button.
        QWidget *button = ToolBar1->widgetForAction(action);
        button->setObjectName(QString::fromLatin1(item.name));
        // On each button: the bar's style sheet keeps a font set on the bar from its buttons.
        button->setFont(QFontOf(kToolBarFont));
        button->setFixedSize(kToolButtonWidth, kToolButtonHeight);
        connect(action, &QAction::triggered, this, Handler(HandlerOf(item.command)));
        if (item.command == MainCommand::Start) ToolButton3 = action;
    }
}

void TMainForm::BuildPanel1(QWidget *client) {
    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(QRectOf(kPanel1));

    auto *image1 = new ClickLabel(Panel1);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(QRectOf(kImage1));
    image1->setPixmap(ProgramPicture());
    image1->setScaledContents(true);
    image1->setCursor(Qt::PointingHandCursor);
    image1->setToolTip(FromStd(text::kLink));
    image1->setAccessibleName(FromStd(text::kLink));
    // The picture acts only on a double-click; it has no onClick.
    image1->onDoubleClick = Handler(&MainPresenter::GetFirmware1Click);

    auto *label5 = new ClickLabel(FromStd(text::kLink), Panel1);
    label5->setObjectName(QStringLiteral("Label5"));
    label5->setFont(QFontOf(kLabel5Font));
    label5->setStyleSheet(QStringLiteral("color: %1;").arg(QColorOf(kLabel5Colour).name()));
    label5->setCursor(Qt::PointingHandCursor);
    label5->adjustSize();
    label5->move(QPointOf(kLabel5));
    // A double-click opens the page once: one browser tab per click would be a fault.
    label5->onClick = Handler(&MainPresenter::GetFirmware1Click);
    // MakeLink gives the label Tab focus and the link role for screen readers.
    label5->MakeLink();

    auto *label1 = AddLabel(Panel1, "Label1", FromStd(text::kFileName), kLabel1, kFileFont);
    Edit1 = new QLineEdit(Panel1);
    label1->setBuddy(Edit1); // screen readers name the file box after its label
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(QFontOf(kFileFont));
    Edit1->setGeometry(QRectOf(kEdit1));
    // A drop on the file box is the window's drop, not text inserted at the drop point.
    Edit1->setAcceptDrops(false);
    connect(Edit1, &QLineEdit::textChanged, this, Handler(&MainPresenter::Edit1Change));
    // The window starts with the keyboard in the file box, not on the link before it.
    Edit1->setFocus();
}

void TMainForm::BuildPanel2(QWidget *client) {
    Panel2 = new QWidget(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(QRectOf(Panel2Box(false)));
    // Filling the background with the palette's Window colour paints the panel in kPanel2Colour
    // wherever the picture does not cover it.
    Panel2->setAutoFillBackground(true);
    QPalette black = Panel2->palette();
    black.setColor(QPalette::Window, QColorOf(kPanel2Colour));
    Panel2->setPalette(black);

    auto *image2 = new QLabel(Panel2);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setPixmap(SplashPicture());
    image2->setScaledContents(true);
    image2->setAccessibleName(FromStd(text::kSplashPicture));
    // Stretched over the whole panel in either mode; the labels stand over it where placed.
    auto *fill = new QVBoxLayout(Panel2);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSizeConstraint(QLayout::SetNoConstraint); // the panel's size is the table's
    fill->addWidget(image2);

    const auto colored = [](QLabel *label, Rgb colour) {
        // The transparent background lets the splash picture show through behind the text;
        // adjustSize fits the label to that text.
        label->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(QColorOf(colour).name()));
        label->adjustSize();
        return label;
    };
    colored(AddLabel(Panel2, "Label2", FromStd(text::kSplashName), kLabel2, kLabel2Font),
            kLabel2Colour);
    colored(AddLabel(Panel2, "Label3", FromStd(text::kSplashLine), kLabel3, kLabel3Font),
            kLabel3Colour);
    // Label4 starts at x 0; the constructor moves it to the right edge once its width is known.
    Label4 = colored(
        AddLabel(Panel2, "Label4", FromStd(CopyrightNotice()), {0, kLabel4Top}, kLabel4Font),
        kLabel4Colour);
}

void TMainForm::FormDestroy() {
    // Guarded keeps a failed write from throwing out of the destructor; it shows the exception box
    // instead.
    Guarded(this, [&] {
        WriteIniFolder(options_.settingsPath, FromStd(presenter_->IniFolderToStore()));
    });
}

void TMainForm::SetStartEnabled(bool enabled) {
    ToolButton3->setEnabled(enabled);
    Send1->setEnabled(enabled);
}

std::string TMainForm::FileBoxText() const {
    return Edit1->text().toStdString();
}

void TMainForm::SetFileBoxText(const std::string &text) {
    Edit1->setText(FromStd(text));
}

void TMainForm::StartStepTimer() {
    Timer1->start();
}

void TMainForm::StopStepTimer() {
    Timer1->stop();
}

BoxAnswer TMainForm::ShowBox(BoxType type, BoxButtons buttons, const std::string &text) {
    // Every box the presenter asks for is parented to this window.
    return app::ShowBox(this, type, buttons, FromStd(text));
}

std::optional<std::string> TMainForm::OpenFile(const OpenFileRequest &request) {
    return AppDialogs().OpenFile(this, request);
}

bool TMainForm::RunComPortDialog() {
    // The COM port dialog lives only for this call and counts as accepted only when OK ended it.
    TComPortForm form(state_, this);
    return form.exec() == QDialog::Accepted;
}

void TMainForm::RunUpdateDialog(update::Family family) {
    // The factory comes from options_, set in the constructor when none was given; the dialog is
    // destroyed when this call returns.
    std::unique_ptr<QDialog> dialog = options_.makeUpdateDialog(family, state_, this);
    dialog->exec();
}

void TMainForm::ShowAboutBox() {
    AboutBox->exec();
}

void TMainForm::OpenUrl(const std::string &url) {
    AppDialogs().OpenUrl(QUrl(FromStd(url)));
}

void TMainForm::CloseWindow() {
    close();
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event) {
    // A drag that the presenter refuses is not accepted, so no drop follows it.
    if (presenter_->AcceptsDrop(LocalFiles(event->mimeData()->urls())))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event) {
    Guarded(this, [&] { presenter_->WMDropFiles(LocalFiles(event->mimeData()->urls())); });
    // The drop is accepted even when the presenter's handling threw and the exception box was
    // shown.
    event->acceptProposedAction();
}

} // namespace ktr::app
