// Whether the Space key is held down, watched over the whole application: the hidden service
// commands act only while it is.
#pragma once

#include <QObject>

class SpaceKeyState : public QObject {
public:
    explicit SpaceKeyState(QObject* parent = nullptr);

    bool held() const { return m_held; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_held = false;
};
