// OpenSSL, set up once for the whole process.
#pragma once

namespace orbanite {

// Initialises OpenSSL without its exit handler. Tasks still running when the
// window closes may be inside OpenSSL (a random draw, a key stretch) while
// the process ends; with the handler, exit() would free OpenSSL's state under
// them. Must run first in main, before anything else touches OpenSSL or
// libcurl: only the first initialisation decides. False when OpenSSL failed.
bool init_crypto_library();

}  // namespace orbanite
