// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QTimer>

namespace tessel::gui {

// The beat of "Play": while playing it reports a step every delay fiftieths of a second, as
// the C64 program shows each picture, and every half second for a delay of 0, where the
// program waits for a key.
class PicturePlayer : public QObject {
    Q_OBJECT
  public:
    static constexpr int MS_PER_FRAME = 20;  // a PAL frame: a fiftieth of a second
    static constexpr int UNTIL_KEY_MS = 500;

    explicit PicturePlayer(QObject* parent = nullptr);

    // The time between two steps for a delay in frames.
    static int step_ms(int delay);

    // A new delay counts from now while playing.
    void set_delay(int delay);
    void set_playing(bool on);
    bool playing() const { return _timer.isActive(); }

  signals:
    void step();

  private:
    QTimer _timer;
};

}  // namespace tessel::gui
