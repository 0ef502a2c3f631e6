// The method table and its look-up.

#include "TCMethod.h"

#include <string>

#include "TqError.h"

// The rows come from TCMethod.def in file order. name() and isPure() index them by enumerator
// value, and selfTest checks that the two agree.
const TCMethod::Item TCMethod::s_itemData[] = {
#define TQ_METHOD(id, value, name, pure) {value, name, pure},
#include "TCMethod.def"
#undef TQ_METHOD
};

// This is a linear search by text. An unknown name ends in a fatal error, so the function never
// falls off its end.
TCMethod TCMethod::fromName(std::string_view name) {
    for (const Item& item : s_itemData) {
        if (name == item.name) return TCMethod{static_cast<en>(item.value)};
    }
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, __FILE__, __LINE__);
    os << "Not a method name known to TCMethod::s_itemData: '" << name << "'";
    TqError::tqerrorEndFatal(os);
}

void TCMethod::selfTest() {
    uint32_t index = 0;
    for (const Item& item : s_itemData) {
        // Row i must carry value i. The first row that differs is reported, along with its name.
        if (item.value != index) {
            TqError::internalError(__FILE__, __LINE__, "TCMethod::s_itemData table rows are out-of-order, starting at row "
                                                           + std::to_string(index) + " '" + item.name + "'");
        }
        ++index;
    }
}
