/*
 * Each input, question, file or save dialog takes its answer from the front of its own queue, in
 * call order. An empty queue fails the test and answers as a cancel, while a queued nullopt
 * cancels without failing. Texts cross the seam as GBK and are stored or read as UTF-8.
 */
#include "support/ScriptedDialogs.h"

#include "text/Gbk.h"

#include <gtest/gtest.h>

namespace morvane::test {

ScriptedDialogs::ScriptedDialogs()
{
    setDialogSeam(this);
}
ScriptedDialogs::~ScriptedDialogs()
{
    setDialogSeam(nullptr);
}

void ScriptedDialogs::messageBox(const Text &text)
{
    messages.push_back(gbkToUtf8(text));
}

bool ScriptedDialogs::inputBox(Text &text)
{
    if (inputAnswers.empty()) {
        ADD_FAILURE() << "an input box was shown that the test did not expect";
        return false;
    }
    auto answer = inputAnswers.front();
    inputAnswers.pop_front();
    if (!answer) return false;
    text = utf8ToGbk(*answer);
    return true;
}

bool ScriptedDialogs::askYesNo(const Text &text)
{
    // The question is recorded before the answer check, so an unexpected question still shows up
    // in questions.
    questions.push_back(gbkToUtf8(text));
    if (yesNoAnswers.empty()) {
        ADD_FAILURE() << "a question was asked that the test did not expect: " << gbkToUtf8(text);
        return false;
    }
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

bool ScriptedDialogs::chooseFile(Text &path)
{
    if (fileAnswers.empty()) {
        ADD_FAILURE() << "a file dialog was shown that the test did not expect";
        return false;
    }
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (!answer) return false;
    path = utf8ToGbk(*answer);
    return true;
}

void ScriptedDialogs::runModal(QDialog &window)
{
    // Counted before the script runs, so a test can check that exactly one modal opened. With no
    // queued script, the window is shown and closed at once.
    ++modalCount;
    window.show();
    if (!modalScripts.empty()) {
        auto script = std::move(modalScripts.front());
        modalScripts.pop_front();
        script(window);
    }
    window.close();
}

bool ScriptedDialogs::saveFile(const QString &caption, const QStringList &types, QString &path, int &type)
{
    // Caption and types are recorded even when no answer is queued.
    saveCaptions.push_back(caption.toStdString());
    saveTypes.push_back(types);
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "a save dialog was shown that the test did not expect";
        return false;
    }
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    if (!answer) return false;
    path = answer->first;
    type = answer->second;
    return true;
}

} // namespace morvane::test
