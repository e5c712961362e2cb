#pragma once
// Size wishes of an object for the layout group of its parent. A negative value means "not set": the
// object's own size is used for the preferred size and 0 for the flexible share.

#include "platform/core/Component.h"

namespace rummy::platform {

class LayoutElement : public Component {
 public:
  float preferredWidth = -1;
  float preferredHeight = -1;
  float flexibleWidth = -1;
  float flexibleHeight = -1;
  bool ignoreLayout = false;
};

}  // namespace rummy::platform
