#include "Runtime/Objects/EditorExtension.h"
