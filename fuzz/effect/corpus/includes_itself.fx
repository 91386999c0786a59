#include "includes_itself.fx"
