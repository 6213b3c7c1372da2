// Keeps the header compiled into the library on its own.
#include "wallet/ui/ui_message.h"
#include "wallet/runtime/gui_context.h"
#include "wallet/ui/ui_channel.h"
