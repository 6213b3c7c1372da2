#include "primitives/records/wallet_records.h"

namespace orbanite {

std::string_view ons_action_name(OnsAction action) {
  switch (action) {
    case OnsAction::Register: return "Register";
    case OnsAction::Update: return "Update";
    case OnsAction::Transfer: return "Transfer";
    case OnsAction::Withdraw: return "Withdraw";
    case OnsAction::StorageLock: return "StorageLock";
    case OnsAction::StorageProof: return "StorageProof";
  }
  return "Register";
}

}  // namespace orbanite
