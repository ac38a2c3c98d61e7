/*
 * Looks up the page's command id once, in a function-local static.
 */
#include "framework/EmptyPropertyPage.h"

#include "framework/CmdNames.h"

int GetEmptyPPgID() {
    static const int id = GuidToCmdID(GUID_EmptyPropertyPage);
    return id;
}
