#pragma once
// Answers the program's boxes and file dialogs from a script, without showing them: tests queue
// the answers they expect to give, in order; a box that finds no answer is recorded as
// unexpected and answered Cancel (or Closed on a box with OK alone), so a test never waits on a
// modal loop. Installs itself as the program's dialogs while it lives.
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/qt/Dialogs.h"

namespace ktr::app::test {

class ScriptedDialogs final : public Dialogs {
public:
    struct Box {
        BoxType type;
        BoxButtons buttons;
        QString title;
        QString text;
    };
    // Runs while the box is "open" (the modal moment), before the answer is given.
    using BoxAction = std::function<void(const Box &)>;
    using FileAction = std::function<void(const OpenFileRequest &)>;

    ScriptedDialogs() { SetAppDialogs(this); }
    ~ScriptedDialogs() override { SetAppDialogs(nullptr); }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // The next box is answered with `answer`.
    void AnswerBox(BoxAnswer answer, BoxAction action = {}) {
        script_.push_back({Step::Box, answer, std::nullopt, std::move(action), {}});
    }
    // The next file dialog returns `fileName` (nothing: cancelled).
    void AnswerOpenFile(std::optional<QString> fileName, FileAction action = {}) {
        std::optional<std::string> name;
        if (fileName) name = fileName->toStdString();
        script_.push_back({Step::File, BoxAnswer::Ok, std::move(name), {}, std::move(action)});
    }

    BoxAnswer Message(QWidget *, const BoxRequest &request) override {
        boxes.push_back({request.type, request.buttons, request.title, request.text});
        if (script_.empty() || script_.front().kind != Step::Box) {
            unexpected << QStringLiteral("box \"%1\": %2").arg(request.title, request.text);
            return request.buttons == BoxButtons::OkCancel ? BoxAnswer::Cancel : BoxAnswer::Closed;
        }
        Step step = std::move(script_.front());
        script_.pop_front();
        if (step.boxAction) step.boxAction(boxes.back());
        return step.answer;
    }

    std::optional<std::string> OpenFile(QWidget *, const OpenFileRequest &request) override {
        fileRequests.push_back(request);
        if (script_.empty() || script_.front().kind != Step::File) {
            unexpected
                << QStringLiteral("file dialog \"%1\"").arg(QString::fromStdString(request.title));
            return std::nullopt;
        }
        Step step = std::move(script_.front());
        script_.pop_front();
        if (step.fileAction) step.fileAction(request);
        return step.fileName;
    }

    void OpenUrl(const QUrl &url) override { urls.push_back(url); }

    // Answers queued but never asked for.
    int Unused() const { return static_cast<int>(script_.size()); }

    std::vector<Box> boxes;                    // every box shown, in order
    std::vector<OpenFileRequest> fileRequests; // every file dialog run
    std::vector<QUrl> urls;                    // every page opened
    QStringList unexpected;                    // boxes and dialogs that found no answer

private:
    struct Step {
        enum Kind { Box, File } kind;
        BoxAnswer answer;
        std::optional<std::string> fileName;
        BoxAction boxAction;
        FileAction fileAction;
    };
    std::deque<Step> script_;
};

} // namespace ktr::app::test
