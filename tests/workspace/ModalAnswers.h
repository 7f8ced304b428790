#pragma once

#include <deque>
#include <functional>
#include <QApplication>
#include <QDialog>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Answers the modal dialogs a command opens, in order: each answer acts on the next modal widget
// that appears and records its class name. Dialogs nobody answers are rejected, and so is a dialog
// an answer did not close within a few seconds, so a test that goes wrong fails instead of hanging.
class ModalAnswers
{
public:
    using Answer = std::function<void(QWidget *)>;

    ModalAnswers()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void add(Answer answer) { m_answers.push_back(std::move(answer)); }
    // The class names of the modal widgets seen, in order.
    const QStringList &seen() const { return m_seen; }
    bool allUsed() const { return m_answers.empty(); }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal == m_last) {
            if (m_sinceAnswer.isValid() && m_sinceAnswer.hasExpired(StuckAfterMs)) {
                m_seen.append(QStringLiteral("stuck"));
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                m_sinceAnswer.invalidate();
            }
            return;
        }
        m_last = modal;
        // A dialog shown again (the window keeps its file dialogs) is a new one to answer.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            QObject::connect(dialog, &QDialog::finished, &m_timer, [this] { m_last = nullptr; }, Qt::SingleShotConnection);
        m_sinceAnswer.start();
        m_seen.append(QString::fromLatin1(modal->metaObject()->className()));
        if (m_answers.empty()) {
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        answer(modal);
    }

    static constexpr qint64 StuckAfterMs = 5000;

    QTimer m_timer;
    QElapsedTimer m_sinceAnswer;
    std::deque<Answer> m_answers;
    QPointer<QWidget> m_last;
    QStringList m_seen;
};

// Answers a file dialog with the path, as a user typing it would: no file of the folder stays
// selected (a proposed name that exists would be, and would win over the typed one once the folder
// has been listed).
inline ModalAnswers::Answer chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        for (auto *view : dialog->findChildren<QAbstractItemView *>())
            view->clearSelection();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}
