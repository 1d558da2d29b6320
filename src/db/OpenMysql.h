#pragma once
// A client-library connection outside the handle table, for SideConnection:
// set to GBK like every connection of the program, and given up at once
// when `control` is cancelled.
#include "db/Connection.h"

#include <mysql.h>

namespace morvane {

MYSQL *openSideMysql(const Login &login, unsigned timeout, const RoundTripControl &control, Text &error);

} // namespace morvane
