// SPDX-License-Identifier: MIT

#pragma once

// Pictures for window tests, written as PNG files into a temporary folder, and the waits,
// gates and comparisons the conversion tests share.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>

#include "gui/app.h"
#include "gui/conversion_worker.h"
#include "gui/qt_bridge.h"
#include "tessel/palette.h"

namespace tessel::gui::test {

// A C64 palette colour.
inline QColor c64(int index) {
    const Rgb8 rgb = Palette().rgb8(index);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// Palette indices used by the fixtures.
enum : int { BLACK = 0, WHITE = 1, RED = 2, PURPLE = 4, GREEN = 5, BLUE = 6, YELLOW = 7 };

// A picture of one colour.
inline QImage solid(QSize size, int colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(c64(colour));
    return picture;
}

// A picture painted pixel by pixel: colour_at(x, y) gives a palette index.
inline QImage painted_picture(QSize size, const std::function<int(int x, int y)>& colour_at) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixelColor(x, y, c64(colour_at(x, y)));
    return picture;
}

// A picture of 8x8 blocks, white on black, whose patterns go by number(col, row): blocks of
// one number look alike, blocks of different numbers (0 to 32767) differ, and none is empty.
inline QImage numbered_blocks(QSize blocks, const std::function<int(int col, int row)>& number) {
    return painted_picture(blocks * 8, [&number](int x, int y) {
        const int id = number(x / 8, y / 8);
        const int row = y % 8;
        // The number's low bits in the first row, its high bits and a mark in the second.
        const int bits = row == 0 ? (id & 0xff) : row == 1 ? ((id >> 8) | 0x80) : 0;
        return (bits >> (7 - x % 8)) & 1 ? WHITE : BLACK;
    });
}

// Every 8x8 block with a pattern of its own (its block number), so a HI conversion makes one
// character per block up to its budget.
inline QImage distinct_blocks(QSize size) {
    const int cols = (size.width() + 7) / 8;
    return numbered_blocks({cols, (size.height() + 7) / 8},
                           [cols](int col, int row) { return row * cols + col; })
        .copy(QRect(QPoint(0, 0), size));
}

// Random colours: slow to convert, for conversions that must still be running.
inline QImage noise(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(size.width() * 7919 + size.height());
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return picture;
}

// A folder of pictures for one test.
class Pictures {
  public:
    Pictures() { QVERIFY(_dir.isValid()); }

    QString path(const QString& name) const { return _dir.filePath(name); }

    QString write(const QString& name, const QImage& picture) const {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!picture.save(file, "PNG")) qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    QString write_bytes(const QString& name, const QByteArray& bytes) const {
        const QString file = path(name);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

  private:
    QTemporaryDir _dir;
};

inline void load(App& app, const QString& file) {
    app._load_image_path(to_path(file));
}

// Waits until the window has taken the conversion's outcome over (the poll has seen the
// worker end).
inline bool conversion_ended(App& app, int timeout_ms = 20000) {
    return QTest::qWaitFor([&app] { return !app._converting(); }, timeout_ms);
}

// Holds conversion workers at a block: while the gate is closed, the progress hook that
// reports block `at` waits there until it opens. It starts closed.
class BlockGate {
  public:
    explicit BlockGate(int at) : _at(at) {}

    ConversionWorker::ProgressHook hook() {
        return [this](int done, int) {
            if (done != _at) return;
            std::unique_lock lock(_mutex);
            _reached = true;
            _changed.notify_all();
            _changed.wait(lock, [this] { return _opened; });
        };
    }
    // False when no worker reached the block within the limit (its conversion failed).
    bool wait_until_reached(std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, limit, [this] { return _reached; });
    }
    void open() {
        const std::lock_guard lock(_mutex);
        _opened = true;
        _changed.notify_all();
    }
    // Holds the next worker that reaches the block.
    void close() {
        const std::lock_guard lock(_mutex);
        _opened = false;
        _reached = false;
    }

  private:
    const int _at;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _reached = false;
    bool _opened = false;
};

// Opens the gate when it goes, so that a failed check never leaves a worker waiting.
class GateOpener {
  public:
    explicit GateOpener(BlockGate& gate) : _gate(gate) {}
    ~GateOpener() { _gate.open(); }
    GateOpener(const GateOpener&) = delete;
    GateOpener& operator=(const GateOpener&) = delete;

  private:
    BlockGate& _gate;
};

// The picture with each pixel repeated 2x2, inside a border of `border` pixels.
inline QImage at_preview_scale(const QImage& picture, int border = 0,
                               const QColor& border_colour = Qt::black) {
    QImage scaled(picture.size() * 2 + QSize(2 * border, 2 * border), QImage::Format_RGB32);
    scaled.fill(border_colour);
    for (int y = 0; y < picture.height() * 2; ++y)
        for (int x = 0; x < picture.width() * 2; ++x)
            scaled.setPixel(border + x, border + y, picture.pixel(x / 2, y / 2));
    return scaled;
}

// The widget as painted, all of it, in RGB32.
inline QImage rendered(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares two pictures; on a difference both are written to the temporary folder.
inline bool same_pixels(const QImage& actual, const QImage& expected, const QString& name) {
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    if (a == e) return true;
    const QString base = QDir::temp().filePath("tessel_window_" + name);
    a.save(base + "_actual.png");
    e.save(base + "_expected.png");
    qWarning("pictures differ (%dx%d vs %dx%d): %s_actual.png / _expected.png", a.width(),
             a.height(), e.width(), e.height(), qPrintable(base));
    return false;
}

}  // namespace tessel::gui::test
