#pragma once
// JSON is Boost.JSON throughout; one alias so the spelling stays short.
#include <boost/json.hpp>

namespace morvel {
namespace json = boost::json;
}
