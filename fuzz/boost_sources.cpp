// Boost.JSON and Boost.URL compiled into the fuzz build, instrumented like
// the rest of it.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
