#include "service/speech/BackWindow.h"

#include "service/speech/WindowCentre.h"

BACKWINDOW::BACKWINDOW(int owner) : _owner(owner) {
    create(0, "");
    show(true);
}

void BACKWINDOW::initWindow() { CenterOnPrimaryMonitor(*this); }
