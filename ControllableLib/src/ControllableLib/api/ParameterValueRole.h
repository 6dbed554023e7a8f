#pragma once

namespace kxoControllableAPI
{
/** The role a value object plays in its parameter. */
enum ParameterValueRole
{
    ROLE_VALUE = 1,
    ROLE_LIST_ENTRY = 2,
    ROLE_DEFAULT = 3,
    ROLE_MIN = 4,
    ROLE_MAX = 5,
    ROLE_CHOICE = 6
};
} // namespace kxoControllableAPI
