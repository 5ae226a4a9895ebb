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

#include "app/GuidedSequence.h"
#include "app/MainMenu.h"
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

constexpr int kClientWidth = 632;
constexpr int kManualClientHeight = 434;
constexpr int kGuidedClientHeight = 300;
constexpr int kToolBarHeight = 44;
constexpr int kPanel1Height = 71;
constexpr int kStatusBarHeight = 19;

std::vector<std::string> LocalFiles(const QList<QUrl> &urls) {
    std::vector<std::string> files;
    for (const QUrl &url : urls)
        files.push_back(url.toLocalFile().toStdString());
    return files;
}

using Click = void (MainPresenter::*)();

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

QAction *NewAction(QObject *owner, const char *name, const QString &text) {
    auto *action = new QAction(text, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

TMainForm::TMainForm(Options options) : options_(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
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
    BuildPanel2(client, kManualClientHeight - kToolBarHeight - kPanel1Height - kStatusBarHeight);
    auto *statusBar = new QStatusBar(client);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    statusBar->setGeometry(0, kManualClientHeight - kStatusBarHeight, kClientWidth,
                           kStatusBarHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(GuidedSequence::kStepMs);
    connect(Timer1, &QTimer::timeout, this, Handler(&MainPresenter::Timer1Timer));

    // Label4 ends 30 pixels from the right edge whatever its text.
    Label4->move(kClientWidth - Label4->width() - 30, Label4->y());
    client->setFixedSize(kClientWidth, kManualClientHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    std::vector<std::string> arguments;
    for (const QString &argument : options_.arguments)
        arguments.push_back(argument.toStdString());
    presenter_ = std::make_unique<MainPresenter>(
        static_cast<MainView &>(*this), state_, arguments,
        ReadIniFolder(options_.settingsPath, settingsBesideProgram_).toStdString());
    setWindowTitle(FromStd(presenter_->Caption()));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CentreOnScreen(this);

    AboutBox = std::make_unique<TAboutBox>(state_.VersionText, this);
}

TMainForm::~TMainForm() {
    FormDestroy();
}

// Centred on the screen, also where no window manager places it; once more when shown, when the
// frame's size may be known. The dialogs centre themselves on this window.
void TMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) CentreOnScreen(this);
}

void TMainForm::ShowGuidedMode() {
    auto *client = centralWidget();
    client->setFixedSize(kClientWidth, kGuidedClientHeight);
    for (QMenu *menu : notGuided_)
        menu->menuAction()->setVisible(false);
    ToolBar1->hide();
    Panel1->hide();
    Panel2->move(0, 0);
    Panel2->resize(kClientWidth, kGuidedClientHeight - kStatusBarHeight);
    findChild<QStatusBar *>(QStringLiteral("StatusBar1"))
        ->move(0, kGuidedClientHeight - kStatusBarHeight);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(false);
}

std::function<void()> TMainForm::Handler(void (MainPresenter::*handler)()) {
    return [this, handler] { Guarded(this, [&] { (presenter_.get()->*handler)(); }); };
}

void TMainForm::BuildMenus() {
    for (const MainMenu &m : MainMenus()) {
        QMenu *menu = menuBar()->addMenu(FromStd(m.title));
        menu->setObjectName(QString::fromLatin1(m.name));
        // An open menu is announced by its caption.
        menu->setAccessibleName(QString(menu->title()).remove(u'&'));
        if (!m.guided) notGuided_.push_back(menu);
        for (const MainMenuItem &item : m.items) {
            if (item.separatorBefore) menu->addSeparator()->setObjectName(QStringLiteral("N1"));
            QAction *action = NewAction(this, item.name, FromStd(item.text));
            if (item.ctrlKey) action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(item.ctrlKey)));
            menu->addAction(action);
            connect(action, &QAction::triggered, this, Handler(HandlerOf(item.command)));
            if (item.command == MainCommand::Start) Send1 = action;
        }
    }
    Send1->setEnabled(false);
    OpenFirstMenuOnMnemonic(menuBar());
}

void TMainForm::BuildToolBar(QWidget *client) {
    ToolBar1 = new QToolBar(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setFont(ArialPx(15));
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize({24, 24});
    ToolBar1->setGeometry(0, 0, kClientWidth, kToolBarHeight);
    ToolBar1->setStyleSheet(QStringLiteral(
        "QToolBar { border-top: 1px solid palette(mid); border-bottom: 1px solid palette(mid); }"));

    const struct {
        QAction **action;
        const char *name;
        const char *caption;
        ToolBarImage image;
        void (MainPresenter::*handler)();
    } buttons[] = {
        {&ToolButton1, "ToolButton1", text::kOpenButton, ToolBarImage::Open,
         &MainPresenter::Open1Click},
        {&ToolButton3, "ToolButton3", text::kStartButton, ToolBarImage::Start,
         &MainPresenter::Send1Click},
        {&ToolButton6, "ToolButton6", text::kComPortButton, ToolBarImage::ComPort,
         &MainPresenter::Comm2Click},
        {&ToolButton9, "ToolButton9", text::kExitButton, ToolBarImage::Exit,
         &MainPresenter::Exit1Click},
    };
    bool first = true;
    for (const auto &b : buttons) {
        if (!first) ToolBar1->addSeparator();
        first = false;
        *b.action = NewAction(this, b.name, QString::fromUtf8(b.caption));
        (*b.action)->setIcon(ToolBarIcon(b.image));
        ToolBar1->addAction(*b.action);
        QWidget *button = ToolBar1->widgetForAction(*b.action);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setFixedSize(72, 40);
        connect(*b.action, &QAction::triggered, this, Handler(b.handler));
    }
    ToolButton3->setEnabled(false);
}

void TMainForm::BuildPanel1(QWidget *client) {
    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, kToolBarHeight, kClientWidth, kPanel1Height);

    auto *image1 = new ClickLabel(Panel1);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setGeometry(16, 0, 57, 41);
    image1->setPixmap(ProgramPicture());
    image1->setScaledContents(true);
    image1->setCursor(Qt::PointingHandCursor);
    image1->setToolTip(FromStd(text::kLink));
    image1->setAccessibleName(FromStd(text::kLink));
    image1->onDoubleClick = Handler(&MainPresenter::GetFirmware1Click);

    auto *label5 = new ClickLabel(FromStd(text::kLink), Panel1);
    label5->setObjectName(QStringLiteral("Label5"));
    QFont linkFont = ArialPx(13, true);
    linkFont.setUnderline(true);
    label5->setFont(linkFont);
    label5->setStyleSheet(QStringLiteral("color: blue;"));
    label5->setCursor(Qt::PointingHandCursor);
    label5->adjustSize();
    label5->move(72, 8);
    // A double-click opens the page once: one browser tab per click would be a fault.
    label5->onClick = Handler(&MainPresenter::GetFirmware1Click);
    label5->MakeLink();

    auto *label1 = AddLabel(Panel1, "Label1", FromStd(text::kFileName), {8, 48}, ArialPx(15));
    Edit1 = new QLineEdit(Panel1);
    label1->setBuddy(Edit1); // screen readers name the file box after its label
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(ArialPx(15));
    Edit1->setGeometry(88, 40, 489, 25);
    // A drop on the file box is the window's drop, not text inserted at the drop point.
    Edit1->setAcceptDrops(false);
    connect(Edit1, &QLineEdit::textChanged, this, Handler(&MainPresenter::Edit1Change));
    // The window starts with the keyboard in the file box, not on the link before it.
    Edit1->setFocus();
}

void TMainForm::BuildPanel2(QWidget *client, int height) {
    Panel2 = new QWidget(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, kToolBarHeight + kPanel1Height, kClientWidth, height);
    Panel2->setAutoFillBackground(true);
    QPalette black = Panel2->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel2->setPalette(black);

    auto *image2 = new QLabel(Panel2);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setPixmap(SplashPicture());
    image2->setScaledContents(true);
    image2->setAccessibleName(FromStd(text::kSplashPicture));
    image2->setGeometry(0, 0, kClientWidth, height);

    const auto colored = [](QLabel *label, const char *color) {
        label->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(QString::fromLatin1(color)));
        label->adjustSize();
        return label;
    };
    colored(AddLabel(Panel2, "Label2", FromStd(text::kSplashName), {16, 48}, ArialPx(53, true)),
            "red");
    colored(AddLabel(Panel2, "Label3", FromStd(text::kSplashLine), {16, 112}, ArialPx(17)),
            "silver");
    Label4 = colored(AddLabel(Panel2, "Label4", FromStd(CopyrightNotice()), {0, 264}, ArialPx(11)),
                     "gray");
}

void TMainForm::FormDestroy() {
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
    return app::ShowBox(this, type, buttons, FromStd(text));
}

std::optional<std::string> TMainForm::OpenFile(const OpenFileRequest &request) {
    return AppDialogs().OpenFile(this, request);
}

bool TMainForm::RunComPortDialog() {
    TComPortForm form(state_, this);
    return form.exec() == QDialog::Accepted;
}

void TMainForm::RunUpdateDialog(update::Family family) {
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
    if (presenter_->AcceptsDrop(LocalFiles(event->mimeData()->urls())))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent *event) {
    Guarded(this, [&] { presenter_->WMDropFiles(LocalFiles(event->mimeData()->urls())); });
    event->acceptProposedAction();
}

} // namespace ktr::app
