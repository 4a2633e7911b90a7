/*
 * Switches only the C library's number formatting to the "C" locale; other locale categories stay
 * as they were.
 */
#include "platform/system/NumericLocale.h"

#include <clocale>

namespace sablewick {

void useCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace sablewick
