/*
 * Raises FatalError carrying the refusing operation and the detail.
 */
#include "base/errors.h"

#include <utility>

namespace boxel {

void illegalFunctionCall(const char* operation, std::string detail) { throw FatalError{operation, std::move(detail)}; }

}  // namespace boxel
