#include "service/speech/RecognizerFactory.h"

#include "service/speech/WebsocketRecognizer.h"

Recognizer* RecognizerFactory::Create(int type) { return type == 1 ? WebsocketRecognizer::GetInstance() : nullptr; }
