// What a screen reader finds in every window, read through Qt's accessibility interface (the
// one AT-SPI serves): every control has a role and a name; the file box is named by its label,
// the pictures are named, and the download link is a link that the keyboard reaches and a
// screen reader can press.
#include <functional>
#include <memory>

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "app/qt/ComPortForm.h"
#include "app/qt/Main.h"
#include "app/qt/QtDialogs.h"
#include "app/qt/UpdateDialogs.h"
#include "support/ScriptedDialogs.h"
#include "update/Routing.h"

using namespace ktr::app;
using ktr::app::test::ScriptedDialogs;

namespace {

// Containers and separators: a screen reader announces them by their role alone.
bool RoleSaysItAll(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Client:
    case QAccessible::Border:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Separator:
    case QAccessible::MenuBar:
    case QAccessible::ToolBar:
    case QAccessible::StatusBar:
        return true;
    default:
        return false;
    }
}

// A label with neither text nor picture (yet) has nothing to say.
bool ShowsNothing(QObject *object) {
    const auto *label = qobject_cast<QLabel *>(object);
    return label && label->text().isEmpty() && label->pixmap().isNull();
}

// The controls of `window` (shown or not) that have no role or no name, as "role objectName".
QStringList Unnamed(QWidget *window) {
    QStringList unnamed;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *face) {
        auto *widget = qobject_cast<QWidget *>(face->object());
        const bool menu = qobject_cast<QMenu *>(widget);
        if (widget && widget != window && !menu && !widget->isVisibleTo(window)) return;
        const QAccessible::Role role = face->role();
        if (role == QAccessible::NoRole ||
            (!RoleSaysItAll(role) && face->text(QAccessible::Name).trimmed().isEmpty() &&
             !ShowsNothing(face->object())))
            unnamed << QStringLiteral("%1 %2").arg(role).arg(
                face->object() ? face->object()->objectName() : QString());
        for (int i = 0; i < face->childCount(); ++i)
            walk(face->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return unnamed;
}

QAccessibleInterface *Face(QWidget *window, const char *name) {
    return QAccessible::queryAccessibleInterface(
        window->findChild<QWidget *>(QString::fromLatin1(name)));
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    std::unique_ptr<TMainForm> Form(const QStringList &arguments) {
        auto form = std::make_unique<TMainForm>(
            TMainForm::Options{arguments, dir.filePath(QStringLiteral("ktr_ldr.ini")), {}});
        form->State().Step = 0; // no guided step
        return form;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        qputenv("KTR_LDR_PORTS", QFile::encodeName(dir.path())); // an empty port list
    }

    void everyControlHasARoleAndAName() {
        ScriptedDialogs boxes;
        for (const QStringList &arguments : {QStringList{"-MAN"}, QStringList{}}) {
            auto form = Form(arguments);
            QVERIFY2(Unnamed(form.get()).isEmpty(), qPrintable(Unnamed(form.get()).join(", ")));
        }
        auto form = Form({"-MAN"});
        const auto instructions = MakeMessageBox(
            form.get(), {BoxType::Information, BoxButtons::Ok, QStringLiteral("Information"),
                         QString::fromStdString(ktr::update::InstructionText('A') +
                                                ktr::update::WarningText())});
        TComPortForm ports(form->State(), form.get());
        const auto update = MakeUpdateDialog(ktr::update::Family::F880, form->State(), form.get());
        const QList<QWidget *> dialogs{form->findChild<QWidget *>(QStringLiteral("AboutBox")),
                                       &ports, instructions.get(), update.get()};
        for (QWidget *window : dialogs)
            QVERIFY2(Unnamed(window).isEmpty(),
                     qPrintable(window->objectName() + ": " + Unnamed(window).join(", ")));
    }

    void fileBoxIsNamedByItsLabel() {
        auto form = Form({"-MAN"});
        QAccessibleInterface *box = Face(form.get(), "Edit1");
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("FILE NAME"));
        const auto labelledBy = box->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy[0].first->object()->objectName(), QStringLiteral("Label1"));
    }

    void picturesAreNamed() {
        auto form = Form({"-MAN"});
        auto *about = form->findChild<QWidget *>(QStringLiteral("AboutBox"));
        for (QAccessibleInterface *picture :
             {Face(form.get(), "Image1"), Face(form.get(), "Image2"), Face(about, "ProgramIcon")}) {
            QCOMPARE(picture->role(), QAccessible::Graphic);
            QVERIFY(!picture->text(QAccessible::Name).isEmpty());
        }
    }

    // The download link is a link, reached with Tab and pressed as a screen reader does.
    void downloadLinkIsAPressableLink() {
        ScriptedDialogs dialogs;
        auto form = Form({"-MAN"});
        QAccessibleInterface *link = Face(form.get(), "Label5");
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name),
                 QStringLiteral("Click here to get scanner firmware from Corvane site."));
        QVERIFY(link->state().focusable);
        QAccessibleActionInterface *actions = link->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(dialogs.urls.size(), size_t(1));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
