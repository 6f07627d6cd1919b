#pragma once

#include "ui/toolkit/Pickers.h"

#include <QList>

namespace quorvane::test {

/// Choosers that answer from a script instead of asking: each call takes the next queued
/// answer (an empty answer is a cancel) and records what it was asked.
class ScriptedPickers : public Pickers {
public:
    struct Call {
        QString operation;
        QStringList arguments;
    };

    void answer(QStringList paths) { m_answers.append(std::move(paths)); }
    void cancel() { m_answers.append(QStringList()); }
    const QList<Call>& calls() const { return m_calls; }

    QStringList audioFiles(bool multiple) override
    {
        QStringList chosen =
            next(QStringLiteral("audioFiles"), {multiple ? QStringLiteral("multiple") : QString()});
        return multiple ? chosen : chosen.mid(0, 1);
    }
    QStringList folders(FolderUse use) override { return next(QStringLiteral("folders"), {foldersKey(use)}); }
    std::optional<QString> folder() override { return first(next(QStringLiteral("folder"), {})); }
    std::optional<QString> file(const QStringList& mimeTypes) override
    {
        return first(next(QStringLiteral("file"), mimeTypes));
    }
    std::optional<QString> saveTextFile(const QString& defaultName) override
    {
        return first(next(QStringLiteral("saveTextFile"), {defaultName}));
    }

private:
    QStringList next(const QString& operation, QStringList arguments)
    {
        m_calls.append({operation, std::move(arguments)});
        return m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
    }
    static std::optional<QString> first(const QStringList& chosen)
    {
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.first());
    }

    QList<QStringList> m_answers;
    QList<Call> m_calls;
};

} // namespace quorvane::test
