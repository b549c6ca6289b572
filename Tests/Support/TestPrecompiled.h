// Precompiled for every test program: GoogleTest, the standard headers most tests use, and the
// engine and support headers that most test batches include (each of these is read by more than
// half of them; parsing them again in every batch was about a sixth of the test code's compile in
// every configuration). Not GoogleMock: no test uses it, and with it every test source compiled
// about a quarter slower. A header added here is seen by every test source, so it must stand on
// its own and declare nothing a test might declare itself.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/GUID.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/Remapper.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeUtility.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
