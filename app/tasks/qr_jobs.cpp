/*
 * Wraps the QR and file-hashing tasks as jobs that own their inputs. Each job moves its captures
 * into the task, so it is meant to run once.
 */
#include "app/tasks/qr_jobs.h"

#include <memory>
#include <utility>

#include "app/qr/qr_tasks.h"

namespace orbanite::app {

Job scan_qr_image_job(UiSender sender) {
  return [sender = std::move(sender)]() mutable { scan_qr_image_task(std::move(sender)); };
}

Job save_payment_qr_job(std::string payment_code, std::string default_file_name, UiSender sender) {
  return [code = std::move(payment_code), name = std::move(default_file_name), sender = std::move(sender)]() mutable {
    save_payment_qr_task(std::move(code), std::move(name), std::move(sender));
  };
}

Job save_seed_qr_job(SecretString phrase, UiSender sender) {
  // A job is copyable; the phrase is not, so the job shares one wiping buffer.
  auto shared = std::make_shared<SecretString>(std::move(phrase));
  // Copies of this job share the same phrase, and the first run moves it out; a later run would
  // not find it there.
  return [shared, sender = std::move(sender)]() mutable { save_seed_qr_task(std::move(*shared), std::move(sender)); };
}

Job hash_file_job(UiSender sender) {
  return [sender = std::move(sender)]() mutable { hash_file_task(std::move(sender)); };
}

}  // namespace orbanite::app
