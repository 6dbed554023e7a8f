# Sourced by the build scripts with $root set to the checkout. Lets ccache reuse objects across
# checkouts in different folders, so a fresh clone builds from the cache an earlier one filled:
# paths under the checkout are hashed relative to it, and the working folder is left out of the
# hash of objects with debug information (whose compile folder may then name the other checkout).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
