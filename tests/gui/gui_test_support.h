// SPDX-License-Identifier: MIT

#pragma once

// Window tests: the real App, built offscreen with dialogs that answer without showing
// anything, and its controls found the way assistive technology finds them: by their visible
// text or their accessible description.

#include <QAbstractButton>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <string_view>
#include <utility>

#include "gui/app.h"
#include "gui/dialogs.h"
#include "tessel/resources.h"

namespace tessel::gui::test {

// One question the window asked.
struct DialogCall {
    QString kind;  // "open", "save", "warning" or "error"
    QString title;
    QString text;  // the message; empty for file dialogs
    QList<FileType> types;
    QString default_suffix;  // save dialogs: added to a name typed without one
    QString proposed;        // save dialogs: the path filled in
};

// Records every question and answers file dialogs with `file` (empty: cancelled); a dialog
// that takes several files answers with `files`, or with `file` alone while `files` is empty.
class ScriptedDialogs : public Dialogs {
  public:
    QList<DialogCall> calls;
    QString file;
    QStringList files;

    QString open_file(QWidget*, const QString& title, const QList<FileType>& types) override {
        calls.append({QStringLiteral("open"), title, {}, types, {}, {}});
        return file;
    }
    QStringList open_files(QWidget*, const QString& title, const QList<FileType>& types) override {
        calls.append({QStringLiteral("open files"), title, {}, types, {}, {}});
        if (!files.isEmpty()) return files;
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    QString save_file(QWidget*, const QString& title, const QString& default_suffix,
                      const QList<FileType>& types, const QString& proposed) override {
        calls.append({QStringLiteral("save"), title, {}, types, default_suffix, proposed});
        return file;
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        calls.append({QStringLiteral("warning"), title, text, {}, {}, {}});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        calls.append({QStringLiteral("error"), title, text, {}, {}, {}});
    }
};

// The window, shown offscreen, with its scripted dialogs.
struct Window {
    ScriptedDialogs* dialogs = nullptr;  // owned by app
    std::unique_ptr<App> app;
};

// progress_hook, if given, sees every conversion's progress on its worker thread.
inline Window open_window(IconCache::Loader icons = &Resources::button_icon_bytes,
                          ConversionWorker::ProgressHook progress_hook = {}) {
    auto dialogs = std::make_unique<ScriptedDialogs>();
    Window window{dialogs.get(), nullptr};
    window.app = std::make_unique<App>(App::Services{std::move(dialogs), std::move(icons),
                                                     &Resources::about_image_bytes,
                                                     std::move(progress_hook)});
    window.app->show();
    return window;
}

// The one widget of type T under root that matches, or nullptr when none or several do.
template <class T, class Match>
T* unique_child(const QWidget* root, Match matches) {
    T* found = nullptr;
    for (T* widget : root->findChildren<T*>()) {
        if (!matches(*widget)) continue;
        if (found != nullptr) return nullptr;
        found = widget;
    }
    return found;
}

// The one widget under root with this accessible description.
template <class T = QWidget>
T* by_description(const QWidget* root, const QString& description) {
    return unique_child<T>(
        root, [&](const T& widget) { return widget.accessibleDescription() == description; });
}

// The one button (push, check or radio) or label under root showing this text.
template <class T = QAbstractButton>
T* by_text(const QWidget* root, const QString& text) {
    return unique_child<T>(root, [&](const T& widget) { return widget.text() == text; });
}

// The texts of the visible widgets of type T under root, in creation order.
template <class T>
QStringList visible_texts(const QWidget* root) {
    QStringList texts;
    for (T* widget : root->findChildren<T*>())
        if (widget->isVisible()) texts << widget->text();
    return texts;
}

// The offscreen platform warns on every window that it cannot pass size hints on, and on
// every window raised; the warnings say nothing about the window, so the tests drop them and
// keep every other message.
inline void quiet_offscreen_warnings() {
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (text.contains(QLatin1String("does not support propagateSizeHints")) ||
                text.contains(QLatin1String("does not support raise()")))
                return;
            if (next != nullptr) next(type, context, text);
        });
}

// Drops the files onto the window: the drop event as Qt's drag and drop hands it to the
// window (the application lets no drop through without a drag in progress, so the event goes
// to the window's event handler directly).
inline void drop(App& app, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject&>(app).event(&enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject&>(app).event(&event);
}

// The colour of one pixel of a widget as painted.
inline QColor painted(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixelColor(point);
}

}  // namespace tessel::gui::test
