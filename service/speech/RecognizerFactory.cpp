#include "service/speech/RecognizerFactory.h"

#include "service/speech/MscRecognizer.h"
#include "service/speech/WebsocketRecognizer.h"

Recognizer* RecognizerFactory::Create(int type) {
    switch (type) {
        case 1:
            return WebsocketRecognizer::GetInstance();
        case 2:
            return MscRecognizer::GetInstance();
        default:
            return nullptr;
    }
}
