#include "app/LXAppPictures.h"

void LXAppPictures::CreateCaptureList() {}
void LXAppPictures::CreatePictureList() {}
void LXAppPictures::CreateWindowList() {}
