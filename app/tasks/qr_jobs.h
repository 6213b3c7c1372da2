// The QR tools and the notary's hashing as jobs, each with what it needs
// captured. They block (a file dialog, decoding, hashing, writing): the
// launcher runs their slots on the blocking pool.
#pragma once

#include <string>

#include "app/state/task_launcher.h"
#include "primitives/common/bytes.h"
#include "wallet/ui/ui_channel.h"

namespace orbanite::app {

Job scan_qr_image_job(UiSender sender);
Job save_payment_qr_job(std::string payment_code, std::string default_file_name, UiSender sender);
Job save_seed_qr_job(SecretString phrase, UiSender sender);
Job hash_file_job(UiSender sender);

}  // namespace orbanite::app
