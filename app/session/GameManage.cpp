#include "app/session/GameManage.h"

#include "app/data/GameData.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

GameManage* GameManage::instance = nullptr;

void GameManage::Created() {
    if (!instance) instance = this;
}

void GameManage::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void GameManage::GameOver() {
    GameData::FinishedGame();
    (void)GetEngine().GetScenes().Load("Gameover");
}
