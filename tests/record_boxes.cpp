// Linked into every test program: under a test no box is ever shown, whatever display the
// machine has; each is printed and kept for the test that expects it.
#include "platform/win/message_box.h"

namespace {
const bool g_boxesRecorded = (RecordMessageBoxes(true), true);
}
