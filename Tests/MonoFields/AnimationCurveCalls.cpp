// Scripts here make AnimationCurve fields: the curve calls come with the animation module, whose
// registration runs when the runtime starts.
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Objects/ModuleClassRegistration.h"

namespace
{
const bool s_AnimationModuleInstalled = (SetStaticEngineModules(&RegisterModule_Animation), true);
}
