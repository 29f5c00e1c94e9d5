// Keys and clicks that reached the window while a load ran in its handler.
#pragma once

class QWidget;

namespace sorv {

// Delivers the events queued for the program so far, with every key, click,
// wheel turn and committed input method text meant for `window` or a control
// of it dropped: the user typed or clicked them into the text that was there
// before, or into nothing while the window did not answer, and they must not
// land in the text just loaded. Other windows (a message box) get their input;
// socket notifiers (the end signals) wait for the event loop, so no handler
// runs inside the load that called this.
void dropInputQueuedFor(QWidget& window);

}  // namespace sorv
